// One run of vxui: loads VXdicom_ui, builds the document sheet as UniDrv
// and the common property-sheet UI would, applies the script's lines and
// reports what the user would see, then the devmode fields that changed.
#pragma once

#include <iosfwd>
#include <string>

struct UiOptions {
    std::string printer = "Tamro Film";
    std::string plugin;      // empty: the built plug-in
    std::string devmodeFile; // empty: defaults, nothing written
};

// Runs the script (null: "show" alone, then cancel) and writes the
// transcript to `out`. 0 when the run went through (a refused apply is part
// of the transcript), 1 when the plug-in misbehaved, a file could not be
// read or written, or the script's last ok was refused, 2 for a script
// error; `error` then says why.
int RunUiSession(const UiOptions& options, std::istream* script, std::ostream& out,
                 std::string& error);
