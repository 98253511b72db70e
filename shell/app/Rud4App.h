#pragma once
// The application object's access to the program's ini file ("vistrel.ini"
// in the program folder). Every program setting is read and written through
// these operations; they are virtual so that a derived object can stand in
// for the file, and the helpers below go through them.
//
// Values are stored on one line each: a carriage-return-line-feed pair in a
// text written with WriteIniString is stored as the two characters '\' and
// 'n', and GetIniString turns each such pair back into a line break. Keys that
// hold single-line texts (folders, names) are read with GetIniText, which
// resolves no escape, so a literal "\n" in a path survives.
//
// Missing keys give the defaults; a missing file reads as an empty one; write
// failures are not reported.
//
// Thread: the user-interface thread.

#include "platform/ui/CommandTarget.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>

class QApplication;

namespace vistrel {
class CMainFrame;
struct ProjektInfo;
}

namespace shell {

/// The application object. Besides the ini access it starts the program
/// (InitInstance), runs its message loop with the idle work (Run, OnIdle)
/// and shuts it down (ExitInstance); see Rud4AppStartup.cpp. Tests and the
/// settings code use it for the ini access alone.
class CRud4App : public ui::CommandTarget {
public:
    /// Works on the program folder's ini file, as it is named at construction.
    CRud4App();
    /// Works on `iniFilePath` instead.
    explicit CRud4App(std::string iniFilePath);
    ~CRud4App() override;
    CRud4App(const CRud4App&) = delete;
    CRud4App& operator=(const CRud4App&) = delete;

    const std::string& IniFilePath() const { return m_iniFilePath; }

    /// The value as an integer: an optional sign and leading decimal digits
    /// (or "0x" and hex digits), wrapping at 32 bits; `defaultValue` when the
    /// key is missing or empty, 0 when the value does not start with a number.
    virtual int GetIniInt(const char* section, const char* key, int defaultValue);
    /// Copies the raw text (no escape resolved) into `buffer` of `size` bytes,
    /// cut to size-1 bytes on a UTF-8 boundary and zero-terminated; returns
    /// the bytes copied.
    virtual uint32_t GetIniText(const char* section, const char* key, const char* defaultText, char* buffer,
                                uint32_t size);
    /// At most 259 bytes of the value (or of `defaultText`), with every '\'
    /// 'n' pair turned into a carriage return and a line feed.
    virtual std::string GetIniString(const char* section, const char* key, const char* defaultText);
    /// WriteIniLong.
    virtual void WriteIniInt(const char* section, const char* key, int value);
    /// Writes `text` with every carriage-return-line-feed pair stored as '\'
    /// 'n' (the caller's text is left as it is). A null `text` removes the key.
    virtual void WriteIniString(const char* section, const char* key, const char* text);

    /// Writes `value` as signed decimal text.
    void WriteIniLong(const char* section, const char* key, int32_t value);
    /// Reads the value with GetIniString (the default as decimal text) and
    /// scans a signed decimal number (wrapping at 32 bits); `defaultValue` when
    /// the text does not start with a number.
    int32_t GetIniLong(const char* section, const char* key, int32_t defaultValue);
    /// Writes `value` with six decimals ("%lf"), always with a '.' whatever
    /// the locale.
    void WriteIniDouble(const char* section, const char* key, double value);
    /// Reads the value with GetIniString (the default written with six
    /// decimals, so 0.1234567 comes back as 0.123457) and scans a number;
    /// the reformatted default when the text does not start with a number.
    double GetIniDouble(const char* section, const char* key, double defaultValue);

    /// Starts the program in its fixed order; false when start-up fails
    /// (ExitInstance must still run). `arguments` is the command line after
    /// the program's name.
    bool InitInstance(const QStringList& arguments);
    /// Shuts down in the fixed order, tolerating parts that never started;
    /// gives the program's exit code (`loopCode` after an orderly run).
    int ExitInstance(int loopCode);
    /// InitInstance, the message loop, ExitInstance. A failed start-up ends
    /// with 1 after ExitInstance.
    int Run(QApplication& app, const QStringList& arguments);
    /// The process is being ended from inside the message loop (exit() by
    /// the window system's plug-in when the display goes away): what would
    /// run on or hold the program's state while the runtime tears down
    /// (playback, the disc library's discs) stops, in a fixed order, before
    /// exit returns to the runtime. Nothing is saved and no window is
    /// touched; the documents stay open to the end. Called from the exit
    /// handler that Run registers.
    void EndInterruptedRun();
    /// The idle work: true when more idle time is wanted.
    bool OnIdle(long count);
    /// Asks for idle processing from the next turn of the loop.
    void RequestIdle();
    bool IdlePending() const;
    /// True while the message loop of Run is going on.
    bool LoopRunning() const { return m_loopRunning; }

    /// Context help: the help-mode flag and the help request.
    bool HelpMode() const { return m_helpMode; }
    void SetHelpMode(bool on) { m_helpMode = on; }
    bool LeaveHelpMode();
    void WinHelp(uint32_t data, uint32_t command);

    vistrel::CMainFrame* MainFrame() const;
    /// The project kept from the command line (a new slideshow or the file
    /// opened); null when none.
    vistrel::ProjektInfo* CommandLineProjekt() const;

    bool OnCmdMsg(win::UINT id, int code) override;

private:
    struct Running;
    std::string m_iniFilePath;
    bool m_helpMode = false;
    bool m_loopRunning = false;
    std::unique_ptr<Running> m_run;
};

/// The running application object (the one whose Run is going on), or null.
CRud4App* GetRud4App();

/// The clipboard format registered at start-up for the name "FileName", in
/// which the file manager hands over the names of dragged files; 0 before.
uint32_t FileNameClipboardFormat();

/// Replaces the built-in formats of grouped numbers by the string table's
/// 61400..61403 (two to five groups), each one that exists, is not empty and
/// has the conversions of its place (editing/TimeFormats.h).
void LoadGroupedNumberFormats();

/// The first call of every command handler: true (and the help mode left)
/// when the command was picked in context-help mode.
bool LeaveHelpMode();

/// Registers the add-in of a presentation program at start-up. There is no
/// such program on this system, so this does nothing.
void RegisterPowerPointAddIn();

}  // namespace shell
