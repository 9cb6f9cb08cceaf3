#pragma once
// LXT2AD's registry work: removes the add-in's path from Excel's lists of
// workbook add-ins in the current user's registry. Every failure ends the
// procedure concerned silently; the next one still runs.
#include <string>
#include <vector>

namespace remover {

// Deletes the first value under "options" whose data, as text, is exactly
// quotedPath (the path in double quotes). Nothing is renumbered.
void removeFromOpenList(const std::u16string& version, const std::u16string& app, const std::u16string& quotedPath);

// Deletes the value under "Add-in Manager" whose name is exactly path.
void removeFromAddinManager(const std::u16string& version, const std::u16string& app, const std::u16string& path);

// The Office versions cleaned, newest first. 16.0 and 15.0 lead the older
// list: without them today's Excel would keep the add-in while the window
// says it is gone.
const std::vector<std::u16string>& openListVersions();
const std::vector<std::u16string>& addinManagerVersions();

// The start of the program, before its window shows: every OPEN list with
// the path in quotes, then every Add-in Manager list with the path as given.
void removeAddinEntries(const std::u16string& addinPath);

} // namespace remover
