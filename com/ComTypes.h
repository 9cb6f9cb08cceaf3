#pragma once
// What ComTypes.idl names, from the system headers: the widl-generated
// LXT2.h includes this in place of its own declarations.
#include <windows.h>

#include <oaidl.h>
#include <ocidl.h>
#include <olectl.h>
