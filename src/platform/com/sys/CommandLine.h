#pragma once

#include <string>
#include <vector>

// Splits a parameter text into arguments by the Windows C runtime's rules: spaces and tabs separate
// arguments outside quotes; 2n backslashes before a quote give n backslashes and the quote opens or
// closes quoting; 2n+1 give n backslashes and a literal quote; other backslashes are literal; inside
// quotes a doubled quote gives one quote and quoting goes on; "" alone is an empty argument.
std::vector<std::u16string> splitCommandLine(const std::u16string &text);
