// The host's log file "AMLog.txt" and its switch.

#include "AudioEffects/plugins/PlugInHost.h"

#include "platform/ProgramFolder.h"

#include <cstdio>

namespace vistrel {

namespace {

// The file is opened and closed again for each text, so a line has left the program's buffers
// before the call returns. While logging is off or no path is set, the text is dropped.
void Append(const char* text)
{
    PlugInHost& host = ThePlugInHost();
    if (!host.logging || host.logPath.empty())
        return;
    if (FILE* file = std::fopen(host.logPath.c_str(), "a")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

} // namespace

void LogLine(const char* text) { Append(text); }

void LogLineWithInfo(const char* text, unsigned long value)
{
    char line[600];
    // The value is printed in hexadecimal without a prefix: 255 becomes ff.
    std::snprintf(line, sizeof line, "%s, additional info: %lx\n", text, value);
    Append(line);
}

void LogOutcome(bool ok) { Append(ok ? "...successful\n" : "...failed\n"); }

void LogOutcomeWithCode(bool ok, unsigned long value)
{
    char line[100];
    std::snprintf(line, sizeof line, ok ? "...successful, additional info: %lx\n" : "...failed, error code: %lx\n",
        value);
    Append(line);
}

int GetPlugInLogging() { return ThePlugInHost().logging; }

void SetPlugInLogging(int on)
{
    PlugInHost& host = ThePlugInHost();
    // The path is worked out once, on the first call, even if that call switches logging off;
    // later calls keep it.
    if (host.logPath.empty())
        host.logPath = (ProgramFolder() / "AMLog.txt").string();
    host.logging = on ? 1 : 0;
    if (!host.logging)
        return;
    // Mode "w" empties the log each time logging is switched on and tests that it can be written.
    // Append then adds to the end.
    if (FILE* file = std::fopen(host.logPath.c_str(), "w"))
        std::fclose(file);
    else
        ShowPlugInError("PlugIn Logfile could not be opened!");
}

} // namespace vistrel
