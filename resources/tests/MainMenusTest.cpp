// The texts of the main window's menus are English: no German word of the
// kind that slipped into them before ("als", "von", "Objekte" ...) is left in
// any item of the five menus, at any depth.

#include "resources/MainMenus.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

void CollectMenuTexts(const std::vector<res::MenuItem>& items, std::vector<std::string>& texts)
{
    for (const res::MenuItem& item : items) {
        if (!item.text.empty())
            texts.push_back(item.text);
        CollectMenuTexts(item.items, texts);
    }
}

std::vector<std::string> MenuWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text.substr(0, text.find('\t')) + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '-') {
            word += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

TEST(MainMenus, EveryItemIsWrittenInEnglish)
{
    res::RegisterMainWindowMenus();
    std::set<std::string> const german { "als", "von", "und", "mit", "folge", "einzelbildern", "mono-objekte",
        "objekte", "datei", "bild", "bilder", "spur", "einstellungen", "speichern", "öffnen" };
    std::vector<std::string> texts;
    for (uint32_t id : { res::kFileMenu, res::kHelpMenu, res::kEditMenu, res::kEffectsMenu, res::kViewMenu }) {
        const res::MenuResource* menu = res::FindMenuResource(id);
        ASSERT_NE(menu, nullptr) << id;
        CollectMenuTexts(menu->items, texts);
    }
    ASSERT_GT(texts.size(), 50u);
    for (const std::string& text : texts)
        for (const std::string& word : MenuWords(text))
            EXPECT_EQ(german.count(word), 0u) << "\"" << text << "\" holds the German word \"" << word << "\"";
}

} // namespace
