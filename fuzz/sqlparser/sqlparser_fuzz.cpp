// Fuzz target: for any input text
//  - the raw scan's tokens cover the text exactly, and their rendered texts join back to it;
//  - the normaliser never fails, and keeps every string literal, quoted name and comment of the
//    text, in order;
//  - the normalised text's tokens, and the parsed statement, write back the normalised text.
// A text the tokenizer refuses (an unterminated quote) must raise zn::Exception, nothing else.
// (Normalising may change whether a text scans: its code rewrites can split a parameter name
// from a following brace, for example.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "sqlparser/sql_statement.h"
#include "sqlparser/sql_token_list.h"
#include "sqlparser/sql_tokenizer.h"

using namespace zn::sqlp;

namespace {

std::string Escaped(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 32 && c < 127) {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

[[noreturn]] void Fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s\n--- expected (%zu bytes)\n%s\n--- got (%zu bytes)\n%s\n", what,
               a.size(), Escaped(a).c_str(), b.size(), Escaped(b).c_str());
  std::abort();
}

bool Protected(const TSQLTokenObj& t) {
  return t.TokenType() == stString || t.TokenType() == stQuotedSymbol ||
         t.TokenType() == stComment || (t.TokenType() == stParameter && t.TokenQuoted());
}

// Scans `text` as it stands; false when the tokenizer refuses it.
bool Scan(const std::string& text, std::vector<TSQLTokenObj>& tokens) {
  TBasicSQLParser parser;
  std::string bytes;
  std::string rendered;
  try {
    parser.SetTextRaw(text);
    for (;;) {
      bytes.append(text, parser.TokenStart(), parser.TokenEnd() - parser.TokenStart());
      if (parser.TokenType() == stEnd) break;
      TSQLTokenObj token;
      token.AssignTokenInfo(parser);
      rendered += token.TokenAsString();
      tokens.push_back(token);
      parser.NextToken();
    }
  } catch (const zn::EAbort&) {
    std::abort();
  } catch (const zn::Exception&) {
    return false;
  }
  if (bytes != text) Fail("token bytes do not cover the text", text, bytes);
  if (rendered != text) Fail("rendered tokens do not join back", text, rendered);
  return true;
}

std::vector<std::string> ProtectedTexts(const std::vector<TSQLTokenObj>& tokens) {
  std::vector<std::string> out;
  for (const auto& t : tokens) {
    if (Protected(t)) out.push_back(t.TokenAsString());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::vector<TSQLTokenObj> raw;
  const bool scanned = Scan(text, raw);

  const std::string fixed = TBasicSQLParser::FixSQLtext(text);  // must not raise
  if (scanned) {
    size_t at = 0;
    for (const std::string& piece : ProtectedTexts(raw)) {
      size_t found = fixed.find(piece, at);
      if (found == std::string::npos) Fail("normaliser changed a literal or comment", piece, fixed);
      at = found + piece.size();
    }
  }
  std::vector<TSQLTokenObj> normalised;
  if (!Scan(fixed, normalised)) return 0;

  TAdvancedSQLParser parser;
  parser.SetTextRaw(fixed);
  while (parser.TokenType() != stEnd) parser.NextToken();
  const std::string back = parser.CurrentStatement()->AsString();
  if (back != fixed) Fail("statement does not write back its text", fixed, back);
  return 0;
}
