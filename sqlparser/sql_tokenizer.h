// TBasicSQLParser: a lossless SQL tokenizer.
//
// Every byte of the scanned text belongs to exactly one token, whitespace runs and comments
// included, so the text is rebuilt from its tokens: token.TokenAsString (sql_token_list.h) puts
// back the quotes of a quoted token and the colon of a parameter. Text given through SetText or
// SetSQLText is first normalised (FixSQLtext, below); SetTextRaw scans a text as it stands.
//
// Text is UTF-8. The scanner works on code points: U+007F to U+00FF are name characters (the
// single-byte table of name characters, kept so that Latin-1 letters stay in names); a character
// above U+00FF is not a letter of a name (a token of its own, stOther, unless the quote table
// makes it a quote). A byte that does not start a valid UTF-8 sequence is read as the one
// character of that byte's value. A NUL inside the text is whitespace (the text ends only at its
// length).
//
// Token kinds and what they hold in TokenString:
//   stDelimitier   a run of characters U+0000..U+0020
//   stComment      "--" or "//" up to (not including) the next CR or LF; "/*" up to and
//                  including the first "*/" after it (unterminated: to the end of the text)
//   stComma stLParen stRParen stPeriod stEQ   the one character
//   stNumber       a digit (or a '-' whose look-ahead over non-alphanumerics finds a digit),
//                  then every + - . digit E e (so 5-3, 1e+5, 1.2.3 are one number each)
//   stSymbol       a name: a letter, _, $, #, U+007F..U+00FF or "::"'s first colon, then every
//                  ", $, digit, ASCII letter, _ and U+007F..U+00FF
//   stQuotedSymbol / stString   the text between the quotes of a quote-table item (default:
//                  "..." is a quoted symbol, '...' a string); a doubled quote is no escape
//   stParameter    the name after ':' (possibly empty; possibly quoted)
//   stFiredacConditionStart / End   "{IF ...}" / "{FI ...}" up to and including the next '}'
//   stOther        any other single character
//   stEnd          the end of the text (empty)
// Unterminated quoted text raises zn::Exception "No end quote (%s) found in SQL text for start
// quote (%s)"; NextToken after stEnd raises EAbort.
//
// One thread; the scan keeps positions into Text(), which changes only through the setters
// (they reset the pass).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/string_list.h"
#include "rtl/sys_utils.h"  // EncodeUtf8

namespace zn::sqlp {

enum TSQLToken {
  stSymbol,
  stQuotedSymbol,
  stString,
  stDelimitier,
  stParameter,
  stNumber,
  stComment,
  stComma,
  stPeriod,
  stEQ,
  stLParen,
  stRParen,
  stOther,
  stPlaceHolder,      // never produced by the tokenizer
  stSubStatementEnd,  // never produced by the tokenizer
  stEnd,
  stFiredacConditionStart,
  stFiredacConditionEnd,
};
// "stSymbol", "stQuotedSymbol", ...
const char* SQLTokenName(TSQLToken token);

enum TQuoteType { qtUnknown, qtString, qtSymbol };

struct TSQLQuoteInfoItem {
  char32_t StartDelimitier = U'"';
  char32_t EndDelimitier = U'"';
  TQuoteType QuotedIdentifierType = qtUnknown;
};

// The quote table. The default one holds " (qtSymbol) and then ' (qtString).
class TSQLQuoteInfoCollection {
 public:
  TSQLQuoteInfoCollection();  // the two default items
  TSQLQuoteInfoItem& Add();
  TSQLQuoteInfoItem& Insert(int index);
  const TSQLQuoteInfoItem& Items(int index) const;
  void SetItem(int index, const TSQLQuoteInfoItem& item);  // copies the item
  int Count() const { return int(items_.size()); }
  void Clear() { items_.clear(); }
  // First item whose start delimiter is `c`, or nil.
  const TSQLQuoteInfoItem* FindQuoteInfo(char32_t c) const;

 private:
  std::vector<TSQLQuoteInfoItem> items_;
};

// The locale facts the symbol scan asks. Outside a far-east locale the far-east rules do not
// apply. The default (Default()) reports no far-east locale: text is UTF-8, whose multi-byte
// characters are not code-page lead bytes.
class TTokenizerLocale {
 public:
  virtual ~TTokenizerLocale() = default;
  // A multi-byte far-east system locale.
  virtual bool IsFarEastLocale() const { return false; }
  // The system's primary language is Japanese (half-width katakana are name characters).
  virtual bool IsJapanesePrimaryLanguage() const { return false; }
  // `c` is a lead byte of the system's multi-byte code page (it takes the next character).
  virtual bool IsLeadByte(char32_t /*c*/) const { return false; }
  static const TTokenizerLocale& Default();
};

// One scanned token: byte positions in the scanned text.
struct TScannedToken {
  TSQLToken Kind = stEnd;
  size_t Start = 0;      // first byte of the token (its quote or colon included)
  size_t End = 0;        // one past its last byte
  size_t TextStart = 0;  // TokenString's bounds (without quotes or colon)
  size_t TextEnd = 0;
  bool Quoted = false;
  char32_t StartQuote = U' ';
  char32_t EndQuote = U' ';
};

// One pass over a text (no normalisation, no events). `lenient`: unterminated quoted text ends
// at the end of the text instead of raising (the normaliser uses this).
class TSQLScanner {
 public:
  TSQLScanner(std::string_view text, const TSQLQuoteInfoCollection& quotes,
              const TTokenizerLocale& locale, bool lenient = false);
  // The next token; stEnd (empty, at the end) once the text is used up, and again after that.
  TScannedToken Next();
  // The next token that holds quoted text (a quoted name, a string, a quoted parameter) or is a
  // comment, or stEnd; the tokens before it are read and passed over.
  TScannedToken NextQuotedOrComment();

 private:
  bool ScanCommon(TSQLToken& kind);
  void NextOther(TScannedToken& token);
  void SkipNameChars();
  char32_t At(size_t pos, size_t* len = nullptr) const;
  char32_t DecodeMultiByte(size_t pos, size_t* len) const;
  size_t NextAlnum(size_t from, int which) const;
  void ScanWhitespace();
  void ScanComment(bool blockForm);
  void ScanNumber();
  void ScanOtherChar();
  void ScanSymbol();
  void ScanParameter();
  void ScanQuoted();
  void ScanFiredacCondition();
  std::string PeekAlphaNumerics(int count) const;

  std::string_view text_;
  const TSQLQuoteInfoCollection& quotes_;
  const TTokenizerLocale& locale_;
  bool lenient_;
  bool plainNames_;  // the default locale: no far-east rules, so no need to ask
  size_t pos_ = 0;
  TScannedToken* cur_ = nullptr;  // the token Next is building
  bool tokenEndSet_ = false;
  // Look-ahead memo: the first ASCII alphanumeric at or after `from` (two slots).
  mutable size_t memoFrom_[2] = {size_t(-1), size_t(-1)};
  mutable size_t memoAt_[2] = {0, 0};
};

class TBasicSQLParser {
 public:
  TBasicSQLParser();
  virtual ~TBasicSQLParser();
  TBasicSQLParser(const TBasicSQLParser&) = delete;
  TBasicSQLParser& operator=(const TBasicSQLParser&) = delete;

  // Scans the next token, sets TokenType, TokenString, TokenQuoted, StartQuote, EndQuote, calls
  // DoTokenParsed and returns the kind. After stEnd: EAbort.
  TSQLToken NextToken();
  // Restarts at the beginning of Text: TokenType stSymbol, TokenCount 0, then reads the first
  // token at once (TokenCount 1 afterwards).
  virtual void Reset();

  const std::string& Text() const { return FText; }
  // When `value` differs from Text: Text := FixSQLtext(value) (with this parser's quote table),
  // SQLText shows it, then Reset.
  void SetText(std::string_view value);
  // Text := value as it stands (no normalisation), SQLText shows it, then Reset.
  void SetTextRaw(std::string_view value);

  // The text as a line list. Writing its Text directly (SQLText().SetText(...)) renormalises
  // Text without Reset; the caller resets.
  TStringList& SQLText() { return FSQLText; }
  // When `list`'s text differs from SQLText's: `list` is rewritten to FixSQLtext of its text,
  // Text becomes that list's text, SQLText copies it, then Reset.
  void SetSQLText(TStringList& list);

  TSQLQuoteInfoCollection& SymbolQuotes() { return FSymbolQuotes; }
  void SetSymbolQuotes(const TSQLQuoteInfoCollection& quotes) { FSymbolQuotes = quotes; }
  const TSQLQuoteInfoItem* FindQuoteInfo(char32_t c) const { return FSymbolQuotes.FindQuoteInfo(c); }
  bool IsStartQuote(char32_t c) const { return FindQuoteInfo(c) != nullptr; }

  // The locale facts of the symbol scan; nil restores the default. Not owned.
  void SetLocale(const TTokenizerLocale* locale);

  TSQLToken TokenType() const { return FToken; }
  const std::string& TokenString() const { return FTokenString; }
  bool TokenQuoted() const { return FTokenQuoted; }
  char32_t StartQuote() const { return FStartQuote; }  // a blank when the token had none
  char32_t EndQuote() const { return FEndQuote; }
  int TokenCount() const { return FTokenCount; }
  // Byte bounds of the last token in Text (quotes and colon included).
  size_t TokenStart() const { return tokenStart_; }
  size_t TokenEnd() const { return tokenEnd_; }

  std::function<void(TBasicSQLParser&)> OnTokenParsed;

  // ---- Normaliser (sql_normalizer.cpp). Pure functions on text.
  //
  // FixSQLtext brings a text into one layout: a line break before each main clause word, blank
  // lines removed, one blank after commas and around =, <> (and the operators <=, >=, !=, which
  // stay whole), no blank inside parentheses, dotted names joined, 23 keywords in upper case.
  // String literals, quoted names and comments (as this tokenizer reads them with `quotes`) are
  // left exactly as they are: the rewrites apply to the code between them, and a line comment
  // keeps the line break that ends it.
  static std::string FixSQLtext(std::string_view value);
  static std::string FixSQLtext(std::string_view value, const TSQLQuoteInfoCollection& quotes);
  // A line break in place of the blanks before each occurrence of `tokenString` (any case) that
  // follows another character on its line (the word may begin a longer name).
  static std::string AgregarSaltoLineaEnToken(std::string_view value, std::string_view tokenString);
  // Trims the text and collapses line breaks separated only by whitespace into one.
  static std::string LimpiarSaltosDeLineaContinuos(std::string_view value);
  // Trims the text, drops empty lines and a final line break.
  static std::string LimpiarSaltoDeLineaInicioFinal(std::string_view value);
  // Upper-cases the 23 keywords (whole words).
  static std::string IdentificadoresEnMayusculas(std::string_view value);
  // Regular-expression helpers (PCRE), on the whole text as given:
  // whether `pattern` matches anywhere (ignore case, multi-line);
  static bool regexMatch(std::string_view value, std::string_view pattern);
  // every match replaced (ignore case, multi-line, single-line);
  static std::string regexReplace(std::string_view value, std::string_view pattern,
                                  std::string_view replacement);
  // every whole-word occurrence of the trimmed identifier, in any case, in upper case.
  static std::string regexUpperCase(std::string_view value, std::string_view ident);

 protected:
  // Adds 1 to TokenCount, then calls OnTokenParsed.
  virtual void DoTokenParsed();

 private:
  void SQLTextChanged();
  void AssignText(std::string text);

  std::string FText;
  TStringList FSQLText;
  TSQLQuoteInfoCollection FSymbolQuotes;
  const TTokenizerLocale* locale_;
  std::unique_ptr<TSQLScanner> scanner_;
  bool writingList_ = false;

  TSQLToken FToken = stSymbol;
  std::string FTokenString;
  bool FTokenQuoted = false;
  char32_t FStartQuote = U' ';
  char32_t FEndQuote = U' ';
  int FTokenCount = 0;
  size_t tokenStart_ = 0;
  size_t tokenEnd_ = 0;
};

}  // namespace zn::sqlp
