/*
 * Carries out copy, move, delete and rename on whole trees, reporting file system errors in a
 * message box. Copy and move share Transfer, which picks a destination for each source with
 * Destination and then renames it or copies it with CopyOne. Work stops at the first failure and
 * nothing is rolled back, so items handled earlier stay as they are. Apart from the dialogs, the
 * functions share no state.
 */
#include "platform/desktop/ShellFileOperations.h"

#include "platform/ui/Requesters.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace desktop {

namespace {

    enum class Collision { Replace, Rename };

    void ShowFailure(const std::string& what, const fs::path& path, const std::error_code& error)
    {
        ui::ShowMessageBox(what + " '" + path.string() + "':\n" + error.message(), "", ui::MB_OK | ui::MB_ICONERROR);
    }

    bool AskToReplace(const fs::path& existing)
    {
        return ui::ShowMessageBox("'" + existing.filename().string() + "' already exists in '"
                + existing.parent_path().string() + "'.\nDo you want to replace it?",
                   "", ui::MB_YESNO | ui::MB_ICONQUESTION)
            == ui::IDYES;
    }

    bool Exists(const fs::path& path)
    {
        // The link itself is examined, not its target, so a dangling link still counts as taking
        // the name. A status that cannot be read counts as not existing.
        std::error_code error;
        return fs::exists(fs::symlink_status(path, error));
    }

    // Copies one item (file, link or folder tree) to `to`, which does not
    // exist or is replaced.
    bool CopyOne(const fs::path& from, const fs::path& to)
    {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(from, error);
        if (error) {
            ShowFailure("Cannot read", from, error);
            return false;
        }
        // A folder copied onto a real folder is merged: items found only in the target stay. In
        // other clashes, such as a file onto a folder, the old item is removed first, because the
        // copy calls below cannot change an item's kind.
        if (Exists(to) && !(fs::is_directory(status) && fs::is_directory(fs::symlink_status(to)))) {
            fs::remove_all(to, error);
            if (error) {
                ShowFailure("Cannot replace", to, error);
                return false;
            }
        }
        // Links are tested first and recreated as links, so the recursion does not follow one out
        // of the tree or round a loop.
        if (fs::is_symlink(status)) {
            fs::copy_symlink(from, to, error);
        } else if (fs::is_directory(status)) {
            // Passing `from` as the model gives the new folder its permissions. If the folder
            // already exists, the call reports no error and the merge goes on.
            fs::create_directory(to, from, error);
            if (!error) {
                for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
                    // The nested call has already shown its error box, so the failure is passed up
                    // without a second one.
                    if (!CopyOne(entry.path(), to / entry.path().filename()))
                        return false;
                }
            }
            // Set after the children are copied, because creating entries inside the folder would
            // change its time again.
            if (!error)
                fs::last_write_time(to, fs::last_write_time(from), error);
        } else {
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
            if (!error)
                fs::last_write_time(to, fs::last_write_time(from), error);
        }
        if (error) {
            ShowFailure("Cannot copy", from, error);
            return false;
        }
        return true;
    }

    // The place in `target` for `source`; empty when the user chose to skip.
    fs::path Destination(const fs::path& source, const fs::path& target, bool confirm, Collision collision)
    {
        // A path with a closing slash has an empty filename: for /a/b/ the parent path is /a/b,
        // which gives the name b.
        const fs::path name = source.filename().empty() ? source.parent_path().filename() : source.filename();
        fs::path to = target / name;
        if (!Exists(to))
            return to;
        if (collision == Collision::Rename) {
            // Tries names until one is free: for a.txt these are "Copy of a.txt", then "Copy (2)
            // of a.txt". The prefix goes in front, so the extension is kept.
            for (int attempt = 1;; ++attempt) {
                to = target / RenamedCopyName(name.string(), attempt);
                if (!Exists(to))
                    return to;
            }
        }
        // An empty path tells Transfer to skip this item. With `confirm` false the question is not
        // reached and the taken path is returned for replacement.
        if (confirm && !AskToReplace(to))
            return {};
        return to;
    }

    bool IsInside(const fs::path& item, const fs::path& folder)
    {
        std::error_code error;
        const fs::path a = fs::weakly_canonical(item, error);
        const fs::path b = fs::weakly_canonical(folder, error);
        // Compares whole path components after links are resolved. The item /a/b contains /a/b/c
        // and also /a/b itself, but not /a/bc, which a plain text prefix test would accept.
        auto [end, rest] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        return end == a.end();
    }

    bool Transfer(const std::vector<std::string>& sources, const std::string& target, bool confirm,
        Collision collision, bool move)
    {
        if (sources.empty())
            return false;
        for (const std::string& text : sources) {
            const fs::path source(text);
            // Only real folders are checked, since a link to a folder is copied as a link and
            // cannot recurse. Without the check, a copy of /a into /a/b would keep meeting its own
            // output.
            if (fs::is_directory(fs::symlink_status(source)) && IsInside(source, target)) {
                ui::ShowMessageBox("Cannot " + std::string(move ? "move" : "copy") + " '" + text
                        + "' into a folder inside itself.",
                    "", ui::MB_OK | ui::MB_ICONERROR);
                return false;
            }
            const fs::path to = Destination(source, fs::path(target), confirm, collision);
            // Skipping is not a failure: if the user declines every item, the result is still
            // true.
            if (to.empty())
                continue;
            if (move) {
                std::error_code error;
                if (Exists(to))
                    fs::remove_all(to, error);
                fs::rename(source, to, error);
                if (!error)
                    continue;
                // EXDEV means that source and target lie on different file systems, where a rename
                // is impossible. Only then does the move fall back to copying; other errors end
                // it.
                if (error.value() != EXDEV) {
                    ShowFailure("Cannot move", source, error);
                    return false;
                }
                if (!CopyOne(source, to))
                    return false;
                // Reached only after the whole tree was copied, so a failed copy leaves the source
                // in place.
                fs::remove_all(source, error);
                if (error) {
                    ShowFailure("Cannot remove", source, error);
                    return false;
                }
            } else if (!CopyOne(source, to)) {
                return false;
            }
        }
        return true;
    }

} // namespace

std::string RenamedCopyName(const std::string& name, int attempt)
{
    if (attempt <= 1)
        return "Copy of " + name;
    return "Copy (" + std::to_string(attempt) + ") of " + name;
}

bool ShellCopyItems(const std::vector<std::string>& sources, const std::string& target, bool confirm)
{
    return Transfer(sources, target, confirm, Collision::Replace, false);
}

bool ShellCopyItemsRenaming(const std::vector<std::string>& sources, const std::string& target, bool confirm)
{
    return Transfer(sources, target, confirm, Collision::Rename, false);
}

bool ShellMoveItems(const std::vector<std::string>& sources, const std::string& target, bool confirm)
{
    return Transfer(sources, target, confirm, Collision::Replace, true);
}

bool ShellDeleteItems(const std::vector<std::string>& sources, bool confirm)
{
    // An empty list returns false before any question is shown, as in Transfer.
    if (sources.empty())
        return false;
    if (confirm) {
        const std::string what = sources.size() == 1 ? "'" + fs::path(sources[0]).filename().string() + "'"
                                                     : "these " + std::to_string(sources.size()) + " items";
        if (ui::ShowMessageBox("Are you sure you want to permanently delete " + what + "?", "",
                ui::MB_YESNO | ui::MB_ICONQUESTION)
            != ui::IDYES)
            return false;
    }
    for (const std::string& text : sources) {
        std::error_code error;
        // A path that does not exist is no error for remove_all, so an item already gone counts as
        // deleted.
        fs::remove_all(fs::path(text), error);
        if (error) {
            ShowFailure("Cannot delete", text, error);
            return false;
        }
    }
    return true;
}

bool ShellRenameItem(const std::string& oldPath, const std::string& newPath)
{
    std::error_code error;
    // A POSIX rename silently replaces an existing file, so a taken name must be refused
    // beforehand. This refusal shows no message, unlike a failed rename.
    if (Exists(newPath) || !Exists(oldPath))
        return false;
    fs::rename(oldPath, newPath, error);
    if (error) {
        ShowFailure("Cannot rename", oldPath, error);
        return false;
    }
    return Exists(newPath);
}

} // namespace desktop
