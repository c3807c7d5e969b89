// CommaLocale.h: a locale whose numbers take a decimal comma (German's, de_DE.UTF-8),
// built from the system's locale sources into a folder of the test's own, for a
// process whose LOCPATH names that folder. Nothing of the system's changes.
#ifndef TESTS_SUPPORT_COMMALOCALE_H
#define TESTS_SUPPORT_COMMALOCALE_H

#include <filesystem>
#include <string>

#include "support/ChildProcess.h"

// The locale's name; the folder holds it afterwards. Empty (with why) when it cannot be
// built (no locale sources installed).
inline std::string buildCommaLocale(const std::filesystem::path& folder, std::string& why) {
    const std::string name = "de_DE.UTF-8";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const ChildRun built =
        runCapturingOutput("/usr/bin/localedef", {"-i", "de_DE", "-f", "UTF-8", (folder / name).string()});
    if (!std::filesystem::exists(folder / name / "LC_NUMERIC", ec)) {
        why = "no " + name + " locale could be built: " + built.output;
        return "";
    }
    return name;
}

#endif  // TESTS_SUPPORT_COMMALOCALE_H
