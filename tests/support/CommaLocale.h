// CommaLocale.h: a locale whose numbers take a decimal comma (German's, de_DE.UTF-8),
// built from the system's locale sources into a folder of the test's own, for a
// process whose LOCPATH names that folder. Nothing of the system's changes.
#ifndef TESTS_SUPPORT_COMMALOCALE_H
#define TESTS_SUPPORT_COMMALOCALE_H

#include <clocale>
#include <cstdlib>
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

// This process's numbers take the comma locale, built into folder, as a script's
// os.setlocale would set it, for as long as the object lives; then the "C"
// locale again. set: whether it took (else why says why).
class CommaLocale {
public:
    explicit CommaLocale(const std::filesystem::path& folder) : m_folder(folder) {
        const std::string name = buildCommaLocale(folder, why);
        if (name.empty()) return;
        setenv("LOCPATH", folder.c_str(), 1);
        set = setlocale(LC_NUMERIC, name.c_str()) != nullptr;
        if (!set) why = "the locale " + name + " was built but could not be set";
    }
    ~CommaLocale() {
        setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool set = false;
    std::string why;

private:
    std::filesystem::path m_folder;
};

#endif  // TESTS_SUPPORT_COMMALOCALE_H
