/*
 * Normalises SQL text and cuts it into tokens. TBasicSQLParser holds the text and drives a
 * TSQLScanner, which returns byte ranges into it; NextToken turns each range into the current
 * token and then calls OnTokenParsed. Within the scanner, ScanCommon takes the frequent kinds and
 * NextOther the remaining ones, with one Scan method per form. The scanner reads the parser's own
 * FText, so it has to be made anew whenever that text changes, which Reset does. Reading ends at
 * stEnd, after which only a Reset allows NextToken again.
 */
#include "sqlparser/sql_tokenizer.h"

#include <array>

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/sys_utils.h"
#include "sqlparser/sql_parser_consts.h"
#include "sqlparser/sqlp_object.h"

namespace zn::sqlp {

// The name is found by the enum's numeric value, so the table must keep the order of TSQLToken; a
// value outside it gives "?".
const char* SQLTokenName(TSQLToken token) {
  static const char* const kNames[] = {
      "stSymbol",  "stQuotedSymbol", "stString", "stDelimitier", "stParameter",
      "stNumber",  "stComment",      "stComma",  "stPeriod",     "stEQ",
      "stLParen",  "stRParen",       "stOther",  "stPlaceHolder", "stSubStatementEnd",
      "stEnd",     "stFiredacConditionStart",    "stFiredacConditionEnd"};
  int i = int(token);
  return i >= 0 && i < int(sizeof kNames / sizeof *kNames) ? kNames[i] : "?";
}

// ---------------------------------------------------------------------------------------------
// Quote table and locale

TSQLQuoteInfoCollection::TSQLQuoteInfoCollection() {
  // With these two entries "a" reads as a quoted symbol and 'a' as a string.
  items_.push_back({U'"', U'"', qtSymbol});
  items_.push_back({U'\'', U'\'', qtString});
}

TSQLQuoteInfoItem& TSQLQuoteInfoCollection::Add() { return items_.emplace_back(); }

TSQLQuoteInfoItem& TSQLQuoteInfoCollection::Insert(int index) {
  // An index equal to Count() is allowed here and appends, unlike in Items and SetItem.
  if (index < 0 || index > Count()) throw Exception(Format("List index out of bounds (%d)", {index}));
  return *items_.insert(items_.begin() + index, TSQLQuoteInfoItem());
}

const TSQLQuoteInfoItem& TSQLQuoteInfoCollection::Items(int index) const {
  if (index < 0 || index >= Count()) throw Exception(Format("List index out of bounds (%d)", {index}));
  return items_[size_t(index)];
}

void TSQLQuoteInfoCollection::SetItem(int index, const TSQLQuoteInfoItem& item) {
  if (index < 0 || index >= Count()) throw Exception(Format("List index out of bounds (%d)", {index}));
  items_[size_t(index)] = item;
}

const TSQLQuoteInfoItem* TSQLQuoteInfoCollection::FindQuoteInfo(char32_t c) const {
  // The first entry with this start character wins, so the order of the entries matters when two
  // share one.
  for (const auto& item : items_) {
    if (item.StartDelimitier == c) return &item;
  }
  return nullptr;
}

// One shared object, whose address matters: the scanner compares against it to choose the short
// path for names.
const TTokenizerLocale& TTokenizerLocale::Default() {
  static const TTokenizerLocale locale;
  return locale;
}

// ---------------------------------------------------------------------------------------------
// Scanner

namespace {

constexpr bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool IsAsciiLetter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }
constexpr bool IsAlnum(char32_t c) { return IsDigit(c) || IsAsciiLetter(c); }

// What an ASCII character begins, as Next tells them apart (in Next's order of tests).
enum TStart : unsigned char {
  kStartOther,      // none of the below: a quote when the quote table says so, else stOther
  kStartBlank,      // U+0000..U+0020
  kStartSingle,     // , ( ) . =
  kStartMinus,
  kStartSlash,
  kStartDigit,
  kStartColon,
  kStartName,       // ASCII letter, _, $, U+007F
  kStartBrace,      // {
  kStartHash,       // # (a quote when the quote table says so, else a name)
};

constexpr std::array<unsigned char, 128> kStart = [] {
  // Characters not assigned below stay 0, so kStartOther has to remain the first enum value.
  std::array<unsigned char, 128> t{};
  for (int c = 0; c <= ' '; ++c) t[c] = kStartBlank;
  for (unsigned char c : {',', '(', ')', '.', '='}) t[c] = kStartSingle;
  t['-'] = kStartMinus;
  t['/'] = kStartSlash;
  for (int c = '0'; c <= '9'; ++c) t[c] = kStartDigit;
  t[':'] = kStartColon;
  // Fills both cases at once: for 'b', 98 - 97 + 65 gives 66, which is 'B'.
  for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = kStartName;
  t['_'] = t['$'] = t[127] = kStartName;
  t['{'] = kStartBrace;
  t['#'] = kStartHash;
  return t;
}();

// The ASCII characters that go on a name: ", $, digits, letters, _ and U+007F.
constexpr std::array<bool, 128> kNameChar = [] {
  std::array<bool, 128> t{};
  for (int c = 0; c < 128; ++c) t[c] = IsAlnum(char32_t(c));
  // # is left out although it can begin a name: with the default quotes and locale, a#b reads as
  // two symbols, a and #b.
  t['"'] = t['$'] = t['_'] = t[127] = true;
  return t;
}();

}  // namespace

// plainNames_ is decided by the address of the locale, not by its settings. Names under another
// locale object go through NextOther and ScanSymbol, which ask that object.
TSQLScanner::TSQLScanner(std::string_view text, const TSQLQuoteInfoCollection& quotes,
                         const TTokenizerLocale& locale, bool lenient)
    : text_(text),
      quotes_(quotes),
      locale_(locale),
      lenient_(lenient),
      plainNames_(&locale == &TTokenizerLocale::Default()) {}

// Decodes the code point at `pos` (0 at the end). Invalid UTF-8: the byte's own value, length 1.
inline char32_t TSQLScanner::At(size_t pos, size_t* len) const {
  // A NUL byte in the text also gives 0, but with length 1, so the end has to be recognised by
  // position and not by the returned value.
  if (pos < text_.size()) {
    unsigned char c = static_cast<unsigned char>(text_[pos]);
    if (c < 0x80) {
      if (len) *len = 1;
      return c;
    }
    return DecodeMultiByte(pos, len);
  }
  if (len) *len = 0;
  return 0;
}

// Needs pos inside the text. The lead byte gives the length and the top bits, and each following
// byte adds six: C3 A9 starts with 3, then (3 << 6) | 0x29 gives U+00E9. A sequence cut off by the
// end of the text counts as invalid.
char32_t TSQLScanner::DecodeMultiByte(size_t pos, size_t* len) const {
  auto b = [&](size_t i) { return static_cast<unsigned char>(text_[i]); };
  unsigned char c = b(pos);
  size_t n = 1;
  char32_t cp = c;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  }
  if (n > 1) {
    bool ok = pos + n <= text_.size();
    for (size_t i = 1; ok && i < n; ++i) {
      unsigned char cc = b(pos + i);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses values written longer than needed, surrogates and values past U+10FFFF. E0 80 80
    // decodes to 0, which is below 0x800, so only the byte E0 is returned.
    if (ok && ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
               (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))) {
      ok = false;
    }
    if (!ok) {
      // Falling back to one byte keeps the length above zero, so a scan over invalid text still
      // moves forward.
      n = 1;
      cp = c;
    }
  }
  if (len) *len = n;
  return cp;
}

// First ASCII letter or digit at or after `from` (text size when none). Memoised per slot: a
// scan that stopped at `memoAt_` proves there is none in [memoFrom_, memoAt_), so later queries
// inside that stretch cost nothing and every character is looked at a bounded number of times.
size_t TSQLScanner::NextAlnum(size_t from, int which) const {
  // A query at memoAt_ itself still hits, because the stop position is its own answer. A memoFrom_
  // of size_t(-1) never counts as a filled slot.
  if (from >= memoFrom_[which] && from <= memoAt_[which] && memoFrom_[which] != size_t(-1)) {
    return memoAt_[which];
  }
  size_t p = from;
  while (p < text_.size()) {
    size_t len = 0;
    char32_t c = At(p, &len);
    if (IsAlnum(c)) break;
    p += len;
  }
  memoFrom_[which] = from;
  memoAt_[which] = p;
  return p;
}

// Skips the character at the position, then collects the next count ASCII letters and digits,
// passing over whatever lies between them. At the brace of "{ IF X}" a count of 2 gives "IF". Step
// i uses memo slot i, so count must not exceed the number of slots.
std::string TSQLScanner::PeekAlphaNumerics(int count) const {
  std::string out;
  size_t len = 0;
  At(pos_, &len);
  size_t p = pos_ + len;
  for (int i = 0; i < count; ++i) {
    p = NextAlnum(p, i);
    if (p >= text_.size()) break;
    out += char(text_[p]);
    ++p;
  }
  return out;
}

// The name characters after a name's first one (outside the far-east rules).
inline void TSQLScanner::SkipNameChars() {
  const char* const text = text_.data();
  const size_t n = text_.size();
  size_t p = pos_;
  while (p < n) {
    const unsigned char b = static_cast<unsigned char>(text[p]);
    if (b < 0x80) {
      if (!kNameChar[b]) break;
      ++p;
      continue;
    }
    size_t len = 0;
    // U+00E9 goes on a name while U+20AC ends it. An invalid byte is read as its own value, below
    // 256, and so goes on the name as well.
    if (DecodeMultiByte(p, &len) > 255) break;  // U+0080..U+00FF go on a name
    p += len;
  }
  pos_ = p;
}

// Reads the token at the position when it is one of the most common kinds: blanks, an ASCII
// name (outside the far-east rules) or a one-character token. False for any other.
inline bool TSQLScanner::ScanCommon(TSQLToken& kind) {
  if (pos_ >= text_.size()) return false;
  const unsigned char b = static_cast<unsigned char>(text_[pos_]);
  const unsigned char start = b < 0x80 ? kStart[b] : static_cast<unsigned char>(kStartOther);
  if (start == kStartBlank) {
    ScanWhitespace();
    kind = stDelimitier;
  } else if (start == kStartName && plainNames_) {
    ++pos_;
    SkipNameChars();
    kind = stSymbol;
  } else if (start == kStartSingle) {
    ++pos_;
    // The last case stands for '=' without testing it, so a further character marked kStartSingle
    // in the table needs its own case here.
    kind = b == ',' ? stComma : b == '(' ? stLParen : b == ')' ? stRParen
         : b == '.' ? stPeriod : stEQ;
  } else {
    return false;
  }
  return true;
}

TScannedToken TSQLScanner::Next() {
  TScannedToken token;
  // Start and End enclose the token as written, TextStart and TextEnd its content. For 'ab' at
  // position 0 they become 0 and 4, and 1 and 3.
  token.Start = token.TextStart = pos_;
  if (ScanCommon(token.Kind)) {
    token.End = token.TextEnd = pos_;
  } else {
    NextOther(token);
  }
  return token;
}

TScannedToken TSQLScanner::NextQuotedOrComment() {
  for (;;) {
    TSQLToken kind;
    if (ScanCommon(kind)) continue;  // none of these is quoted or a comment
    TScannedToken token;
    token.Start = token.TextStart = pos_;
    NextOther(token);
    // stEnd has to stop the loop as well, since ScanCommon returns false at the end of the text. A
    // quoted parameter is returned too, because its Quoted flag is set.
    if (token.Quoted || token.Kind == stComment || token.Kind == stEnd) return token;
  }
}

// Next for the other tokens (and the end).
void TSQLScanner::NextOther(TScannedToken& token) {
  // ScanParameter and ScanQuoted write the text range, the quotes and the kind through cur_.
  // tokenEndSet_ records whether one of them has already fixed TextEnd.
  cur_ = &token;
  tokenEndSet_ = false;
  if (pos_ >= text_.size()) {
    cur_->Kind = stEnd;
  } else if (const unsigned char b = static_cast<unsigned char>(text_[pos_]); b < 0x80) {
    switch (kStart[b]) {  // blanks and the one-character tokens are ScanCommon's
      case kStartMinus:
        // Tested before the number case; otherwise --5 would be taken for a number instead of a
        // comment.
        if (At(pos_ + 1) == U'-') {
          ScanComment(false);
          cur_->Kind = stComment;
        } else if (size_t p = NextAlnum(pos_ + 1, 0); p < text_.size() && IsDigit(char32_t(text_[p]))) {
          // The next ASCII letter or digit decides: -5 is a number, while the minus of -a5 is a
          // stOther of its own.
          ScanNumber();
          cur_->Kind = stNumber;
        } else {
          ScanOtherChar();
          cur_->Kind = stOther;
        }
        break;
      case kStartSlash: {
        const char32_t n = At(pos_ + 1);
        if (n == U'/' || n == U'*') {
          ScanComment(n == U'*');
          cur_->Kind = stComment;
        } else {
          ScanOtherChar();
          cur_->Kind = stOther;
        }
        break;
      }
      case kStartDigit:
        ScanNumber();
        cur_->Kind = stNumber;
        break;
      case kStartColon:
        if (At(pos_ + 1) == U':') {
          ScanSymbol();
          cur_->Kind = stSymbol;
        } else {
          ScanParameter();
          cur_->Kind = stParameter;
        }
        break;
      case kStartName:
        ScanSymbol();
        cur_->Kind = stSymbol;
        break;
      case kStartBrace: {
        // Only the first two letters or digits after the brace count, in either case. With any
        // other word the brace becomes a one-character stOther and its content is read as ordinary
        // tokens.
        std::string word = UpperCase(Trim(PeekAlphaNumerics(2)));
        if (word == "IF" || word == "FI") {
          ScanFiredacCondition();
          cur_->Kind = word == "IF" ? stFiredacConditionStart : stFiredacConditionEnd;
        } else {
          ScanOtherChar();
          cur_->Kind = stOther;
        }
        break;
      }
      case kStartHash:
        if (quotes_.FindQuoteInfo(b)) {
          // No Kind is set beside this call, because ScanQuoted derives it from the type of the
          // quote entry.
          ScanQuoted();
        } else {
          ScanSymbol();
          cur_->Kind = stSymbol;
        }
        break;
      default:
        if (quotes_.FindQuoteInfo(b)) {
          ScanQuoted();
        } else {
          ScanOtherChar();
          cur_->Kind = stOther;
        }
        break;
    }
  } else if (DecodeMultiByte(pos_, nullptr) <= 255) {
    // U+0080..U+00FF, or a byte that begins no valid sequence (read as its own value).
    ScanSymbol();
    cur_->Kind = stSymbol;
  } else if (quotes_.FindQuoteInfo(DecodeMultiByte(pos_, nullptr))) {
    // Of the characters outside ASCII, only those above U+00FF get as far as the quote table; the
    // branch before has read the lower ones as names.
    ScanQuoted();
  } else {
    ScanOtherChar();
    cur_->Kind = stOther;
  }
  token.End = pos_;
  // For a quoted token TextEnd already lies before the closing quote; setting it again would take
  // the quote into the text.
  if (!tokenEndSet_) token.TextEnd = pos_;
  cur_ = nullptr;
}

// A run of blanks, tabs, line breaks and other control characters becomes one token. The cast to
// unsigned matters: where char is signed, bytes from 0x80 up would be negative and pass for
// blanks.
void TSQLScanner::ScanWhitespace() {
  const char* const text = text_.data();
  const size_t n = text_.size();
  size_t p = pos_;
  while (p < n && static_cast<unsigned char>(text[p]) <= ' ') ++p;
  pos_ = p;
}

void TSQLScanner::ScanComment(bool blockForm) {
  size_t open = pos_;
  pos_ += 2;
  if (!blockForm) {
    while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
    // The line break itself is not consumed; it starts the delimiter token that follows.
    return;
  }
  size_t close = text_.find("*/", open + 2);
  pos_ = close == std::string_view::npos ? text_.size() : close + 2;
}

void TSQLScanner::ScanNumber() {
  ++pos_;  // the first character is a digit or '-'
  while (pos_ < text_.size()) {
    char ch = text_[pos_];
    // Takes the whole run of these characters, so 1.5E-3 stays one token. The form is not checked,
    // so code that needs the value has to parse it.
    if (ch == '+' || ch == '-' || ch == '.' || (ch >= '0' && ch <= '9') || ch == 'E' || ch == 'e') {
      ++pos_;
    } else {
      break;
    }
  }
}

void TSQLScanner::ScanOtherChar() {
  size_t len = 0;
  // Moves by a whole character, so a multi-byte one is never split between two tokens.
  At(pos_, &len);
  pos_ += len;
}

void TSQLScanner::ScanSymbol() {
  size_t len = 0;
  At(pos_, &len);
  // Taken without a test because the callers have already chosen the kind, and the first character
  // may be one that could not go on a name, such as #.
  pos_ += len;  // the first character, whatever it is
  if (plainNames_ || !locale_.IsFarEastLocale()) {
    SkipNameChars();
    return;
  }
  const bool japanese = locale_.IsJapanesePrimaryLanguage();
  while (pos_ < text_.size()) {
    char32_t c = At(pos_, &len);
    // Unlike in SkipNameChars, # goes on a name here. The Japanese test looks at the low byte of
    // the character only.
    if (c == U'#' || c == U'"' || c == U'$' || IsAlnum(c) || c == U'_' ||
        (japanese && (c & 0xFF) >= 0xA1 && (c & 0xFF) <= 0xDF)) {
      pos_ += len;
    } else if (locale_.IsLeadByte(c)) {
      pos_ += len;
      // A lead byte takes the next character with it, whatever that is, unless the text ends right
      // there.
      if (pos_ < text_.size()) {
        At(pos_, &len);
        pos_ += len;
      }
    } else {
      break;
    }
  }
}

void TSQLScanner::ScanParameter() {
  ++pos_;  // the colon
  cur_->TextStart = pos_;
  if (pos_ >= text_.size()) return;
  char32_t c = At(pos_);
  // The token is then the colon alone with empty text, as it is when the text ends after the
  // colon.
  if (c <= U' ' || c == U',') return;  // an empty parameter name
  if (c == U'"' || c == U'\'') {
    // ScanQuoted moves TextStart on past the quote, so :"a b" at position 0 gets the text range 2
    // to 5 and ends at 6. Both quote characters need an entry in the quote table, since ScanQuoted
    // asserts one.
    ScanQuoted();
    cur_->Kind = stParameter;
    return;
  }
  ScanSymbol();
}

void TSQLScanner::ScanQuoted() {
  size_t len = 0;
  char32_t start = At(pos_, &len);
  const TSQLQuoteInfoItem* item = quotes_.FindQuoteInfo(start);
  ZN_SQLP_ASSERT(item != nullptr, "Quote character without quote item");
  cur_->StartQuote = start;
  // An entry without a known type cannot decide between symbol and string, so it is refused before
  // the position moves.
  if (item->QuotedIdentifierType == qtUnknown) {
    throw Exception(Format(kUnknownQuoteType,
                           {EncodeUtf8(item->StartDelimitier), EncodeUtf8(item->EndDelimitier)}));
  }
  const char32_t endQuote = item->EndDelimitier;
  const TQuoteType type = item->QuotedIdentifierType;
  pos_ += len;
  cur_->TextStart = pos_;
  // The closing quote is matched as a whole character, not by its low byte.
  while (pos_ < text_.size()) {
    char32_t c = At(pos_, &len);
    // A doubled quote is not treated as an escape: 'it''s' gives two adjacent strings, it and s.
    // Rendered one after the other they restore the original text.
    if (c == endQuote) break;
    pos_ += len;
  }
  if (pos_ >= text_.size()) {
    if (!lenient_) {
      throw Exception(Format(kNoEndQuote, {EncodeUtf8(endQuote), EncodeUtf8(start)}));
    }
    // In lenient mode the rest of the text becomes the content, and the blank EndQuote stands
    // where the missing quote would be.
    cur_->TextEnd = pos_;
    tokenEndSet_ = true;
    cur_->EndQuote = U' ';
  } else {
    cur_->TextEnd = pos_;
    tokenEndSet_ = true;
    cur_->EndQuote = endQuote;
    pos_ += len;
  }
  cur_->Quoted = true;
  cur_->Kind = type == qtSymbol ? stQuotedSymbol : stString;
}

void TSQLScanner::ScanFiredacCondition() {
  size_t len = 0;
  // Steps over the first three characters, "{IF" when written closely, and then runs through the
  // next closing brace. "{IF X}" goes to 3, finds the brace at 5 and ends at 6; without a brace
  // the token takes the rest of the text.
  for (int i = 0; i < 3 && pos_ < text_.size(); ++i) {
    At(pos_, &len);
    pos_ += len;
  }
  size_t close = text_.find('}', pos_);
  pos_ = close == std::string_view::npos ? text_.size() : close + 1;
}

// ---------------------------------------------------------------------------------------------
// TBasicSQLParser

TBasicSQLParser::TBasicSQLParser() : locale_(&TTokenizerLocale::Default()) {
  FSQLText.OnChange = [this] { SQLTextChanged(); };
}

// The handler captures this, so it is removed before the members are destroyed and the list can no
// longer call into the parser.
TBasicSQLParser::~TBasicSQLParser() { FSQLText.OnChange = nullptr; }

// Only the pointer is kept, so the locale must outlive its use here. A scanner that already exists
// keeps the one it was built with; the change takes effect at the next Reset.
void TBasicSQLParser::SetLocale(const TTokenizerLocale* locale) {
  locale_ = locale ? locale : &TTokenizerLocale::Default();
}

// Replaces the text the scanner reads from but leaves the scanner alone, so callers must follow
// with Reset.
void TBasicSQLParser::AssignText(std::string text) {
  FText = std::move(text);
  // The line list only shows the text here; its own change handler would renormalise it
  // through CR LF line breaks (and so rewrite line breaks inside literals).
  writingList_ = true;
  try {
    FSQLText.SetText(FText);
  } catch (...) {
    // If the flag stayed set after a failure, SQLTextChanged would ignore every later edit of the
    // list.
    writingList_ = false;
    throw;
  }
  writingList_ = false;
}

void TBasicSQLParser::SetText(std::string_view value) {
  // The comparison is with the normalised text. On a match the parser keeps its current token and
  // does not go back to the start.
  if (value == FText) return;
  AssignText(FixSQLtext(value, FSymbolQuotes));
  Reset();
}

// Skips the normalisation and restarts even when the text is the same.
void TBasicSQLParser::SetTextRaw(std::string_view value) {
  AssignText(std::string(value));
  Reset();
}

void TBasicSQLParser::SetSQLText(TStringList& list) {
  if (list.Text() == FSQLText.Text()) return;
  // The caller's own list is rewritten with the normalised text.
  list.SetText(FixSQLtext(list.Text(), FSymbolQuotes));
  // Read back from the list, so that FText holds exactly what the list returns, including its line
  // breaks.
  FText = list.Text();
  writingList_ = true;
  try {
    FSQLText.Assign(list);
  } catch (...) {
    writingList_ = false;
    throw;
  }
  writingList_ = false;
  Reset();
}

// Runs when FSQLText is edited directly. FToken is left as it is, so a parser standing at stEnd
// still needs Reset before NextToken.
void TBasicSQLParser::SQLTextChanged() {
  if (writingList_) return;
  std::string listText = FSQLText.Text();
  if (listText != FText) {
    FText = FixSQLtext(listText, FSymbolQuotes);
    scanner_.reset();  // it pointed into the old text; the next pass starts over
  }
}

void TBasicSQLParser::Reset() {
  scanner_ = std::make_unique<TSQLScanner>(FText, FSymbolQuotes, *locale_);
  // Must come before NextToken, which aborts while FToken is stEnd.
  FToken = stSymbol;
  FTokenCount = 0;
  NextToken();
}

TSQLToken TBasicSQLParser::NextToken() {
  if (FToken == stEnd) Abort();
  if (!scanner_) scanner_ = std::make_unique<TSQLScanner>(FText, FSymbolQuotes, *locale_);
  TScannedToken t;
  try {
    t = scanner_->Next();
  } catch (...) {
    // A token the scanner refuses leaves no token behind.
    FTokenString.clear();
    FTokenQuoted = false;
    FStartQuote = U' ';
    FEndQuote = U' ';
    throw;
  }
  FTokenString.assign(FText.data() + t.TextStart, t.TextEnd - t.TextStart);
  FTokenQuoted = t.Quoted;
  FStartQuote = t.StartQuote;
  FEndQuote = t.EndQuote;
  tokenStart_ = t.Start;
  tokenEnd_ = t.End;
  FToken = t.Kind;
  // Called last, so the handler sees the new token complete with its text, quotes, positions and
  // kind.
  DoTokenParsed();
  return t.Kind;
}

void TBasicSQLParser::DoTokenParsed() {
  // stEnd is counted and reported as well: "a b" ends with a count of 4, for two symbols, one
  // delimiter and the end.
  ++FTokenCount;
  if (OnTokenParsed) OnTokenParsed(*this);
}

}  // namespace zn::sqlp
