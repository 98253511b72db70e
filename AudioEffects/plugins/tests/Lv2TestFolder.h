/*
 * Gives tests a controlled set of LV2 plug-ins. Construction links the chosen installed bundles
 * into a temporary folder, makes that folder the whole LV2 search path and registers a backend
 * created under it; destruction undoes this in reverse. The caller still has to start the plug-in
 * host afterwards. Separate helpers run lv2ls and lv2info and parse their text, and since those
 * programs inherit the search path, they describe the same plug-ins as the backend finds.
 */
#pragma once
// A folder of installed LV2 bundles (swh-lv2 and x42-plugins, with the LV2
// specification bundles they refer to) as the only LV2 path, an LV2 backend
// loaded from it and registered, and what lv2ls and lv2info say about it.

#include "AudioEffects/plugins/PlugInHost.h"
#include "platform/plugins/Lv2Backend.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel::testing {

/// What lv2info says about one plug-in.
struct Lv2Info {
    std::string name;
    std::string className; ///< its "Class:" line, e.g. "Amplifier Plugin"
    int audioInputs = 0;
    int audioOutputs = 0;
    std::vector<std::string> requiredFeatures;
    /// Control input ports by symbol: minimum, maximum.
    std::map<std::string, std::pair<double, double>> controls;
    std::vector<std::string> presets;
};

inline constexpr const char* kAmpUri = "http://plugin.org.uk/swh-plugins/amp";
inline constexpr const char* kOverdriveUri = "http://plugin.org.uk/swh-plugins/foverdrive";
inline constexpr const char* kAutotuneUri = "http://gareus.org/oss/lv2/fat1";
inline constexpr const char* kBalanceUri = "http://gareus.org/oss/lv2/balance"; ///< keeps a state of its own

// Use one at a time: the environment variable and the registered backend belong to the whole
// process.
class Lv2TestFolder {
public:
    Lv2TestFolder() : Lv2TestFolder(DefaultBundles()) {}

    /// A folder of the installed bundles `bundles` (full paths).
    explicit Lv2TestFolder(const std::vector<std::filesystem::path>& bundles)
    {
        namespace fs = std::filesystem;
        // A missing bundle marks the test as failed but the loop goes on, so one run names all
        // that are missing.
        for (const fs::path& installed : bundles) {
            if (fs::exists(installed))
                fs::create_directory_symlink(installed, m_dir / installed.filename());
            else
                ADD_FAILURE() << installed << " is not installed (scripts/setup installs swh-lv2 and x42-plugins)";
        }
        const char* old = std::getenv("LV2_PATH");
        m_hadPath = old != nullptr;
        // Copied into a string, because the setenv() below may invalidate what getenv() returned.
        m_oldPath = old ? old : "";
        setenv("LV2_PATH", m_dir.Path().c_str(), 1);
        // Created after the path is set, so that it loads from the test folder.
        m_backend = std::make_unique<Lv2PlugInBackend>();
        SetPlugInBackend(m_backend.get());
        // Shuts down a host left running by an earlier test, so the next InitPlugInHost() starts
        // with this backend.
        ExitPlugInHost();
    }

    static std::vector<std::filesystem::path> DefaultBundles()
    {
        const char* const bundles[] = {"amp-swh.lv2", "foverdrive-swh.lv2", "delay-swh.lv2", "dj_eq-swh.lv2",
            "fast_lookahead_limiter-swh.lv2", "analogue_osc-swh.lv2", "sc4-swh.lv2", "fat1.lv2", "balance.lv2",
            "dpl.lv2", "midifilter.lv2", "meters.lv2", "stereoroute.lv2", "tuna.lv2", "fil4.lv2",
            // the specifications the plug-ins' data refers to
            "core.lv2", "atom.lv2", "buf-size.lv2", "options.lv2", "urid.lv2", "units.lv2", "port-props.lv2",
            "presets.lv2", "state.lv2", "midi.lv2", "time.lv2", "ui.lv2", "parameters.lv2", "log.lv2",
            "port-groups.lv2", "worker.lv2", "patch.lv2", "resize-port.lv2", "event.lv2", "data-access.lv2",
            "instance-access.lv2", "morph.lv2", "uri-map.lv2"};
        std::vector<std::filesystem::path> paths;
        for (const char* bundle : bundles)
            paths.push_back(std::filesystem::path("/usr/lib/lv2") / bundle);
        return paths;
    }

    /// The LV2 bundles the Debian packages `packages` installed (none for
    /// a package that is not installed).
    static std::vector<std::filesystem::path> BundlesOfPackages(const std::vector<std::string>& packages)
    {
        std::vector<std::filesystem::path> bundles;
        for (const std::string& package : packages) {
            std::string out;
            if (RunProgram({"dpkg-query", "-L", package}, &out) != 0)
                continue;
            std::istringstream lines(out);
            for (std::string line; std::getline(lines, line);) {
                std::filesystem::path const path(line);
                // The package's file list also names what lies inside a bundle.
                // /usr/lib/lv2/fat1.lv2 is kept, while /usr/lib/lv2/fat1.lv2/manifest.ttl has
                // another extension and parent and is dropped.
                if (path.extension() == ".lv2" && path.parent_path() == "/usr/lib/lv2")
                    bundles.push_back(path);
            }
        }
        return bundles;
    }

    ~Lv2TestFolder()
    {
        // The host is shut down before its backend is withdrawn, and the backend is withdrawn
        // before it is deleted, so the host is not left with a dangling pointer.
        ExitPlugInHost();
        SetPlugInBackend(nullptr);
        m_backend.reset();
        // A variable that was unset is removed again instead of being set to an empty string.
        if (m_hadPath)
            setenv("LV2_PATH", m_oldPath.c_str(), 1);
        else
            unsetenv("LV2_PATH");
    }

    // A copy would restore the environment and withdraw the backend a second time.
    Lv2TestFolder(const Lv2TestFolder&) = delete;
    Lv2TestFolder& operator=(const Lv2TestFolder&) = delete;

    const std::filesystem::path& Path() const { return m_dir.Path(); }

    /// The URIs lv2ls lists on this path.
    static std::vector<std::string> List()
    {
        // The result depends on LV2_PATH at the time of the call, so a folder object has to be
        // alive for it to cover the test bundles.
        std::string out;
        EXPECT_EQ(RunProgram({"timeout", "120", "lv2ls"}, &out), 0);
        std::vector<std::string> uris;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                uris.push_back(line);
        return uris;
    }

    /// lv2info's description of `uri`.
    static Lv2Info Info(const std::string& uri)
    {
        std::string out;
        EXPECT_EQ(RunProgram({"timeout", "120", "lv2info", uri}, &out), 0) << uri;
        Lv2Info info;
        std::istringstream lines(out);
        std::string line;
        std::string field; // the field continuation lines belong to
        std::string port; // the text of the current port block
        // Evaluates the port text gathered so far and empties it. It runs when the next port
        // begins and once after the last line; with no port open it does nothing.
        auto endPort = [&] {
            if (port.empty())
                return;
            bool const in = port.find("#InputPort") != std::string::npos;
            if (port.find("#AudioPort") != std::string::npos)
                ++(in ? info.audioInputs : info.audioOutputs);
            if (port.find("#ControlPort") != std::string::npos && in) {
                std::string symbol = Value(port, "Symbol:");
                // Value() gives "nan" for a missing line, which std::stod() turns into a NaN
                // instead of throwing, so a port without limits is still recorded.
                info.controls[symbol] = {std::stod(Value(port, "Minimum:")), std::stod(Value(port, "Maximum:"))};
            }
            port.clear();
        };
        while (std::getline(lines, line)) {
            if (line.rfind("\tPort ", 0) == 0) {
                endPort();
                // The line break makes the text non-empty, which is how the code below and
                // endPort() know that a port is open.
                port = "\n";
                field.clear();
                continue;
            }
            // Once a port is open, lines up to the next one belong to it, so they cannot change
            // the plug-in's own fields.
            if (!port.empty()) {
                port += line + "\n";
                continue;
            }
            std::string const trimmed = Trim(line);
            if (line.rfind("\tName:", 0) == 0 && info.name.empty())
                info.name = Trim(line.substr(6));
            if (line.rfind("\tClass:", 0) == 0 && info.className.empty())
                info.className = Trim(line.substr(7));
            if (line.rfind("\tRequired Features:", 0) == 0) {
                field = "required";
                // The first feature stands on the label's own line, 19 characters in, and further
                // ones on lines of their own that begin with a tab and a space. Presets have only
                // such following lines.
                info.requiredFeatures.push_back(Trim(line.substr(19)));
            } else if (line.rfind("\tPresets:", 0) == 0) {
                field = "presets";
            } else if (line.rfind("\t ", 0) == 0 && !trimmed.empty()) {
                if (field == "required")
                    info.requiredFeatures.push_back(trimmed);
                else if (field == "presets")
                    info.presets.push_back(trimmed);
            } else {
                // A line of another kind, a blank one included, ends the list, so later indented
                // lines are not taken for features or presets.
                field.clear();
            }
        }
        endPort();
        return info;
    }

private:
    static std::string Trim(const std::string& text)
    {
        size_t const first = text.find_first_not_of(" \t");
        size_t const last = text.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    static std::string Value(const std::string& block, const std::string& label)
    {
        // Finds the label directly behind a tab and returns the rest of its line. In "\t\tMinimum:
        // -70.0\n" the match starts at the second tab, and the result is "-70.0".
        size_t const at = block.find("\t" + label);
        if (at == std::string::npos)
            return "nan";
        size_t const end = block.find('\n', at);
        return Trim(block.substr(at + 1 + label.size(), end - at - 1 - label.size()));
    }

    // Declared first and so destroyed last, after the destructor above has put the old search path
    // back.
    TempDir m_dir;
    bool m_hadPath = false;
    std::string m_oldPath;
    std::unique_ptr<Lv2PlugInBackend> m_backend;
};

} // namespace vistrel::testing
