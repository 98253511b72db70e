/*
 * Keeps the names of registered clipboard formats in one list shared by the whole process and
 * guarded by its mutex. A format's number is its index plus the first number, so entries must not
 * be removed or reordered.
 */
#include "platform/ui/ClipboardFormats.h"

#include <QString>

#include <mutex>
#include <vector>

namespace ui {

namespace {

    struct Registry {
        std::mutex lock;
        std::vector<std::string> names;  ///< index i holds format kFirst... + i
    };

    Registry& Formats()
    {
        static Registry registry;
        return registry;
    }

    bool SameName(const std::string& a, const std::string& b)
    {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    }

}  // namespace

uint32_t RegisterClipboardFormat(const std::string& name)
{
    if (name.empty())
        return 0;
    Registry& registry = Formats();
    std::lock_guard guard(registry.lock);
    // A later registration in another case finds the first entry, whose spelling is the one kept.
    for (size_t i = 0; i < registry.names.size(); ++i)
        if (SameName(registry.names[i], name))
            return kFirstRegisteredClipboardFormat + uint32_t(i);
    registry.names.push_back(name);
    return kFirstRegisteredClipboardFormat + uint32_t(registry.names.size() - 1);
}

std::string ClipboardFormatName(uint32_t format)
{
    Registry& registry = Formats();
    std::lock_guard guard(registry.lock);
    // The lower bound is tested first because the unsigned subtraction would wrap around below it.
    if (format < kFirstRegisteredClipboardFormat || format - kFirstRegisteredClipboardFormat >= registry.names.size())
        return {};
    return registry.names[format - kFirstRegisteredClipboardFormat];
}

}  // namespace ui
