#pragma once
// Resource ids of LXT2AD.exe, shared by its .rc file and its code.
#define LXT2AD_PICTURE 101
