// An independent model of a plain word list, for checking loads against.
#pragma once

#include <set>
#include <string>

// The words a plain file of UTF-8 text holds: every run of letters once A to
// Z are lowered and the accented Latin letters are written without their
// marks (é as e, ø as o, æ as ae, ß as ss). Any other character separates.
std::set<std::string> ModelWords(const std::string& text);
