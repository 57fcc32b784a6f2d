// Parsing and trimming of short texts: booleans and numbers from option values, tokens of
// delimited lists, sector ranges, tagged sections, padding.
//
// Positions (Pos, Start) are 1-based byte positions, as the parsers work on ASCII syntax; lengths
// that decide how text lines up (Right_Str, Pad_Right) count characters (UTF-8 code points).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

// "TRUE", "T", "Y", "1", "YES" (any case) are true; "FALSE", "F", "N", "0", "NO" false. Any other
// text is a programming error: EAssertionFailed "Unkown boolean string: " + S.
bool Str_To_Bool(const std::string& S);

// True when every character is 0-9, also for the empty text.
bool Is_Digits(std::string_view S);

// The number written in S, or 0 when S is not a number or out of range. Leading spaces and a
// sign are allowed; "$" or "0x" introduce hexadecimal digits, read as the two's complement bit
// pattern of the result type ("$FFFFFFFF" is -1 as a 32-bit number).
int64_t Str_To_Int64_Def0(std::string_view S);
int32_t Str_To_Int_Def0(std::string_view S);

// The n-th (1-based) Delim-separated part of S; "" when there is no such part.
std::string Token(int n, std::string_view S, std::string_view Delim);
// The number of Delim-separated parts of S: 0 for the empty text, else delimiters + 1.
int Token_Count(std::string_view S, std::string_view Delim);

// "from-to": a present first part sets From, a present second part sets To; parts are trimmed.
// A part that is not a number leaves its variable as it was.
void Parse_Range(std::string_view S, int64_t& From, int64_t& To);

// The text between the next Open at or after Pos and the Close that follows it; Pos then stands
// behind Close. When either is missing the result is "" and Pos is 0.
std::string Between(std::string_view S, std::string_view Open, std::string_view Close, int& Pos);

// Non-overlapping occurrences of Sub in S (0 for an empty Sub).
int Count_Of(std::string_view Sub, std::string_view S);
// Occurrences of C in S from position Start on.
int Count_Char(std::string_view S, char C, int Start = 1);

std::string Trim_Left_Spaces(std::string_view S);
std::string Trim_Right_Spaces(std::string_view S);
std::string Trim_Spaces(std::string_view S);
// S without leading and trailing blanks, tabs and line breaks (text of XML elements).
std::string Trim_White_Space(std::string_view S);

// The last n characters of S (all of S when it is shorter).
std::string Right_Str(std::string_view S, int n);
// S padded on the right with C to n characters; a longer S is returned unchanged.
std::string Pad_Right(std::string_view S, int n, char C = ' ');
// n spaces ("" for n <= 0).
std::string Spaces(int n);

// Every line break (CR LF, a lone CR or a lone LF) as CR LF.
std::string Adjust_Line_Breaks(std::string_view S);

// S in upper case (ASCII letters only).
std::string Upper_Case(std::string_view S);

}  // namespace quarvel
