/*
 * Ties a screen to a text that can be stored. A screen's name is hashed into a GUID, the GUID is
 * written and read as five hexadecimal numbers, and StoredFullScreenScreen compares the stored one
 * with the GUID of the screens present. No GUID stands for the primary screen, so a text that
 * cannot be read leads there too.
 */
#include "video/fullscreen/FullScreenSettings.h"

#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace vistrel {

std::string GuidToDeviceText(const win::GUID& guid)
{
    // Lowest byte first: bytes 01 02 03 04 make 0x04030201, printed as 4030201. DeviceTextToGuid
    // takes the words apart in the same order.
    auto word = [&](int i) {
        return uint32_t(guid.Data4[i]) | uint32_t(guid.Data4[i + 1]) << 8 | uint32_t(guid.Data4[i + 2]) << 16
            | uint32_t(guid.Data4[i + 3]) << 24;
    };
    char text[64];
    std::snprintf(text, sizeof text, "%x-%x-%x-%x-%x", unsigned(guid.Data1), unsigned(guid.Data2),
        unsigned(guid.Data3), unsigned(word(0)), unsigned(word(4)));
    return text;
}

std::optional<win::GUID> DeviceTextToGuid(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    unsigned data1 = 0;
    unsigned short data2 = 0;
    unsigned short data3 = 0;
    unsigned low = 0;
    unsigned high = 0;
    // All five numbers must be read; text after the fifth is ignored.
    if (std::sscanf(text.c_str(), "%x-%hx-%hx-%x-%x", &data1, &data2, &data3, &low, &high) != 5)
        return std::nullopt;
    win::GUID guid;
    guid.Data1 = data1;
    guid.Data2 = data2;
    guid.Data3 = data3;
    for (int i = 0; i < 4; ++i) {
        guid.Data4[i] = uint8_t(low >> (8 * i));
        guid.Data4[4 + i] = uint8_t(high >> (8 * i));
    }
    return guid;
}

std::optional<win::GUID> ScreenGuid(const QScreen* screen)
{
    if (!screen || screen == QGuiApplication::primaryScreen())
        return std::nullopt;
    // The 16 bytes of the MD5 digest fill the GUID exactly (4 + 2 + 2 + 8), so a screen is found
    // again as long as its name stays the same.
    QByteArray const digest = QCryptographicHash::hash(screen->name().toUtf8(), QCryptographicHash::Md5);
    win::GUID guid;
    std::memcpy(&guid.Data1, digest.constData(), 4);
    std::memcpy(&guid.Data2, digest.constData() + 4, 2);
    std::memcpy(&guid.Data3, digest.constData() + 6, 2);
    std::memcpy(guid.Data4, digest.constData() + 8, 8);
    return guid;
}

QScreen* StoredFullScreenScreen()
{
    std::string const ini = ProgramIniPath().string();
    char text[128] = {};
    win::GetPrivateProfileString("Setup", "DDDeviceGUID", "", text, sizeof text, ini.c_str());
    if (std::optional<win::GUID> const wanted = DeviceTextToGuid(text))
        for (QScreen* screen : QGuiApplication::screens())
            if (ScreenGuid(screen) == wanted)
                return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace vistrel
