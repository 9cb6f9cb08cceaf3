// Registers LXT2.dll, runs a VBScript through Wine's cscript against it and
// unregisters again. The script ends with 64 when all its checks held, so an
// uncaught script error (which exits 0) counts as a failure.
#include "ServerFixture.h"
#include "tests/windows/Check.h"

#include <string>

using namespace lexitally::win;
using namespace lxt2test;

namespace {

constexpr DWORD scriptPassed = 64;

DWORD runScript(const std::wstring& script) {
    std::wstring command = L"cscript.exe //nologo \"" + script + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("cscript could not be started (%lu)\n", GetLastError());
        return 0xFFFFFFFF;
    }
    unique_handle processHandle(process.hProcess), threadHandle(process.hThread);
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        std::printf("the script did not end within a minute\n");
        TerminateProcess(process.hProcess, 1);
    } else {
        GetExitCodeProcess(process.hProcess, &code);
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: lxt2_vbsrun LXT2.dll script.vbs\n");
        return 2;
    }
    Server server = loadServer(windowsPath(argv[1]));
    if (!CHECK(server.dll)) return check::summary();
    CHECK(server.registerServer() == S_OK);
    copyClassesToMachine();
    DWORD code = runScript(windowsPath(argv[2]));
    std::printf("the script ended with %lu\n", code);
    CHECK(code == scriptPassed);
    removeMachineCopies();
    CHECK(server.unregisterServer() == S_OK);
    return check::summary();
}
