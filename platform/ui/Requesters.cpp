/*
 * Forwards each request to the backend installed at that moment, or to a built-in one that answers
 * at once. Backend and reporter are atomic pointers, so they can be swapped while another thread
 * reads them. The backend is not owned: it must stay alive until it is replaced and no call is
 * still running in it.
 */
#include "platform/ui/Requesters.h"

#include <atomic>
#include <cstdio>

namespace ui {

namespace {

    // Answers without asking anyone. Used while no backend is installed (a
    // job without windows, the tests' offscreen platform), so that a
    // question never blocks; the text still reaches standard error, as a
    // process without a window shows it, so that it is not lost.
    class RefusingRequesters final : public RequesterBackend {
    public:
        int MessageBox(const std::string& text, const std::string& caption, win::UINT, int) override
        {
            std::fprintf(
                stderr, "Vistrel message (no one to answer): %s: %s\n", caption.c_str(), text.c_str());
            // rfind from position 0 can match only at the start, so a text that mentions the
            // prefix further on is not reported.
            if (text.rfind(kInternalErrorPrefix, 0) == 0)
                ReportUnseenError(text);
            return 0;
        }

        int Choice(const std::string& text, const std::string& caption, const std::vector<std::string>&,
            int) override
        {
            std::fprintf(
                stderr, "Vistrel question (no one to answer): %s: %s\n", caption.c_str(), text.c_str());
            return -1;
        }

        bool FileDialog(FileDialogRequest& request) override
        {
            std::fprintf(stderr, "Vistrel file dialog (no one to answer): %s\n", request.title.c_str());
            request.chosenPaths.clear();
            return false;
        }

        bool ColorDialog(win::COLORREF&) override
        {
            std::fprintf(stderr, "Vistrel colour dialog (no one to answer)\n");
            return false;
        }
    };

    std::atomic<RequesterBackend*> s_installed { nullptr };
    std::atomic<UnseenErrorReporter> s_unseenErrorReporter { nullptr };

} // namespace

// Lets a backend without a colour dialog leave this out; the colour stays untouched.
bool RequesterBackend::ColorDialog(win::COLORREF&) { return false; }

void SetRequesterBackend(RequesterBackend* backend) { s_installed.store(backend); }

RequesterBackend* InstalledRequesterBackend() { return s_installed.load(); }

UnseenErrorReporter SetUnseenErrorReporter(UnseenErrorReporter reporter)
{
    // Swaps in one step and returns the old reporter, so that a caller can put it back later.
    return s_unseenErrorReporter.exchange(reporter);
}

void ReportUnseenError(const std::string& text)
{
    // Loaded once into a local, so that a reporter cleared between test and call cannot lead to a
    // call through null.
    if (UnseenErrorReporter report = s_unseenErrorReporter.load())
        report(text);
}

RequesterBackend& CurrentRequesterBackend()
{
    if (RequesterBackend* installed = s_installed.load())
        return *installed;
    // Never stored in s_installed, so InstalledRequesterBackend still answers null while this one
    // serves.
    static RefusingRequesters s_refusing;
    return s_refusing;
}

int ShowMessageBox(const std::string& text, const std::string& caption, win::UINT type, int helpId)
{
    return CurrentRequesterBackend().MessageBox(text, caption, type, helpId);
}

int ShowChoice(const std::string& text, const std::string& caption, const std::vector<std::string>& buttons,
    int defaultButton)
{
    return CurrentRequesterBackend().Choice(text, caption, buttons, defaultButton);
}

bool ShowFileDialog(FileDialogRequest& request) { return CurrentRequesterBackend().FileDialog(request); }

bool ShowColorDialog(win::COLORREF& colour) { return CurrentRequesterBackend().ColorDialog(colour); }

} // namespace ui
