// The end-to-end driver: a Windows console program that runs Dorvel.exe and drives it from outside.
// Usage: varnitz_e2e_driver --dorvel=<path of Dorvel.exe> [--artifacts=<directory>]
//                           [--reference=<directory>] [--message-timeout-ms=<ms>] [gtest options]
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dorvel.h"

namespace {

// GoogleTest runs this TearDown once after the last test, so programs that Finish left closing are
// judged there, and a bad exit code still fails the run.
class PendingExits : public ::testing::Environment {
public:
    void TearDown() override { e2e::CheckPendingExits(); }
};

// Cuts the module path at its last slash of either kind: "Z:\build\driver.exe" gives "Z:\build",
// and a path without a slash gives ".".
std::string DirectoryOfThisProgram() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory = path;
    const size_t slash = directory.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : directory.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    // Unbuffered: a driver that dies still shows the last test it began.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    std::string dorvel;
    std::string artifacts = ".";
    std::string reference;
    // Zero stands for no request; strtoul also gives it for text that is no number.
    DWORD askedLimitMs = 0;
    // InitGoogleTest has already taken its own options out of argv, so what remains must be the
    // driver's, and a mistyped option ends the run with 2 before any test.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--dorvel=", 9) == 0)
            dorvel = argv[i] + 9;
        else if (std::strncmp(argv[i], "--artifacts=", 12) == 0)
            artifacts = argv[i] + 12;
        else if (std::strncmp(argv[i], "--reference=", 12) == 0)
            reference = argv[i] + 12;
        else if (std::strncmp(argv[i], "--message-timeout-ms=", 21) == 0)
            askedLimitMs = std::strtoul(argv[i] + 21, nullptr, 10);
        else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (dorvel.empty() || GetFileAttributesA(dorvel.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "usage: %s --dorvel=<Dorvel.exe> [--artifacts=<directory>]; no program at \"%s\"\n",
                     argv[0], dorvel.c_str());
        return 2;
    }
    // Makes only the last level of the path; the call fails when the directory exists, which is
    // why its result is ignored.
    CreateDirectoryA(artifacts.c_str(), nullptr);
    e2e::SetDorvelPath(dorvel);
    e2e::ChooseHangLimit(dorvel);
    // Comes after the choice above, which sets the limit that a request can only lengthen.
    e2e::RaiseHangLimit(askedLimitMs);
    std::printf("every wait for the program ends after %lu s at most\n",
                static_cast<unsigned long>(e2e::HangLimitMs() / 1000));
    e2e::SetArtifactDirectory(artifacts);
    e2e::SetReferenceDirectory(reference);
    // The probe is looked for beside the driver, not beside Dorvel.exe.
    e2e::SetProbePath(DirectoryOfThisProgram() + "\\" + e2e::kProbeDllName);
    ::testing::AddGlobalTestEnvironment(new PendingExits);
    return RUN_ALL_TESTS();
}
