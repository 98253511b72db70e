#pragma once
// The song wizard's style tables: one text of entries "Style:Instrument,
// Instrument,...;" kept in the program's profile, section "SongWizard",
// under the table's name, with built-in defaults for the tables "Basic_6A",
// "Basic_6B" and "Basic_6C". A style's entry names the instruments the
// wizard proposes for it; after each song the style's entry moves to the
// front with the instruments the user chose.
//
// Thread: the user-interface thread.

#include <string>
#include <vector>

namespace vistrel {

/// The built-in text of a table; empty for another name.
std::string DefaultStyleTable(const std::string& tableName);
/// The table's text from the profile (at most 1023 characters), else its
/// default. Empty for an empty name.
std::string ReadStyleTable(const std::string& tableName);
/// Writes the table's text back into the profile; false when it could not
/// be written (or the name is empty).
bool WriteStyleTable(const std::string& tableName, const std::string& text);

/// The entries of a table text, split after each ';' (which they keep); a
/// rest after the last ';' is an entry too.
std::vector<std::string> SplitStyleEntries(const std::string& text);
/// The style name of an entry: its text before the ':' (the whole entry
/// without its ';' when it has none).
std::string StyleEntryName(const std::string& entry);
/// The instrument names of an entry: after the ':', split at ',', without
/// the ';'.
std::vector<std::string> StyleEntryInstruments(const std::string& entry);
/// The index of the entry that begins with "<style>:" (ignoring case); -1
/// when none does.
int FindStyleEntry(const std::vector<std::string>& entries, const std::string& style);
/// The table text with the style's entry removed and a new one first:
/// "<style>:" followed by the instruments, comma-separated, and ';'.
std::string PutStyleEntryFirst(
    const std::string& text, const std::string& style, const std::vector<std::string>& instruments);

} // namespace vistrel
