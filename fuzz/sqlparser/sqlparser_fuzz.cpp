// Fuzz target: for any input text
//  - the raw scan's tokens cover the text exactly, and their rendered texts join back to it;
//  - the normaliser never fails, gives what its regular-expression form gives (the tests'
//    oracle), byte for byte, and keeps every string literal, quoted name and comment of the
//    text, in order; so do its companions;
//  - the normalised text's tokens, and the parsed statement, write back the normalised text.
//  - fed to a statement whose comma-separated parts take any token (parentheses nest), the
//    windows stay consistent: every part writes back its own stretch, and rewriting one part
//    leaves the statement's text as the text before it, the part's new text and the text after.
// A text the tokenizer refuses (an unterminated quote) must raise zn::Exception, nothing else.
// (Normalising may change whether a text scans: its code rewrites can split a parameter name
// from a following brace, for example.)
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/sqlparser/edit_check.h"
#include "rtl/exceptions.h"
#include "sqlparser/sql_statement.h"
#include "sqlparser/sql_token_list.h"
#include "sqlparser/sql_tokenizer.h"
#include "tests/sqlparser/normalizer_oracle.h"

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

// A part that takes every token; it cannot end inside parentheses.
class TAnyPart : public TSQLStatementPart {
 public:
  using TSQLStatementPart::TSQLStatementPart;
  ZN_SQLP_CLASS_NAME(TAnyPart)
  bool CanParseEnd() override { return depth_ <= 0; }
  void InitializeParse() override {
    TSQLStatementPart::InitializeParse();
    depth_ = 0;
  }
  void ExecuteTokenAdded(TSqlpObject* sender, TSQLTokenObj* token) override {
    TSQLStatementPart::ExecuteTokenAdded(sender, token);
    if (token->TokenType() == stLParen) ++depth_;
    if (token->TokenType() == stRParen) --depth_;
  }

 private:
  int depth_ = 0;
};

class TAnyList : public TSQLStatementPartList {
 public:
  TAnyList(TMakeKey key, TCustomSQLStatement* stm)
      : TSQLStatementPartList(key, stm, PartClassOf<TAnyPart>()) {}
  ZN_SQLP_CLASS_NAME(TAnyList)
};

class TAnyStatement : public TCustomSQLStatement {
 public:
  using TCustomSQLStatement::TCustomSQLStatement;
  ZN_SQLP_CLASS_NAME(TAnyStatement)
  TSQLStatementType StatementType() const override { return sstSelect; }
  Owned<TAnyList> list;

 protected:
  void BeforeDestruction() override {
    list.reset();
    TCustomSQLStatement::BeforeDestruction();
  }
  void DoTokenAddedInNormalState(TSqlpObject* sender, TSQLTokenObj* token) override {
    if (!list) {
      list = Make<TAnyList>(this);
      return;  // the keyword stays outside the list
    }
    if (list->ParseComplete()) return;
    if (IsStatementEndToken(token)) {
      if (CanParseEnd()) list->CompleteParseAtPreviousToken();
      return;
    }
    list->ExecuteTokenAdded(sender, token);
  }
};

std::string Text(PdllNode from, PdllNode to) {  // tokens strictly after `from` up to `to`
  std::string out;
  for (PdllNode n = from ? from->dllnNext : nullptr; n && n != to; n = n->dllnNext) {
    if (n->dllnData) out += static_cast<TSQLTokenObj*>(n->dllnData)->TokenAsString();
  }
  return out;
}

void CheckParts(const std::string& fixed, const std::string& edit) {
  std::string keyword;
  {
    TBasicSQLParser p;
    p.SetTextRaw(fixed);
    while (p.TokenType() != stEnd && p.TokenType() != stSymbol) p.NextToken();
    if (p.TokenType() != stSymbol) return;
    keyword = p.TokenString();
  }
  TAdvancedSQLParser::AddStatementClass(keyword, &StatementClassOf<TAnyStatement>());
  TAdvancedSQLParser parser;
  parser.SetTextRaw(fixed);
  while (parser.TokenType() != stEnd) parser.NextToken();
  auto* stm = dynamic_cast<TAnyStatement*>(parser.CurrentStatement());
  if (!stm || !stm->list) return;
  if (stm->AsString() != fixed) Fail("statement does not write back its text", fixed, stm->AsString());
  TSQLTokenHolderList* chain = stm->CurrentSQL();
  // Each part covers its own stretch of the chain.
  std::vector<TSQLStatementPart*> parts;
  for (PdllNode n = stm->list->Head()->dllnNext; n != stm->list->Tail(); n = n->dllnNext) {
    auto* part = static_cast<TSQLStatementPart*>(static_cast<TSQLTokenList*>(n->dllnData));
    if (part->AsString() != Text(part->Head(), part->Tail())) Fail("part text", "", part->AsString());
    parts.push_back(part);
  }
  if (parts.empty()) return;
  TSQLStatementPart* part = parts[edit.size() % parts.size()];
  if (part->IsEmpty()) return;
  const std::string before = Text(chain->Head(), part->Head()->dllnNext);
  const std::string after = Text(part->Tail()->dllnPrev, chain->Tail());
  try {
    part->SetAsString(edit);
  } catch (const zn::Exception&) {
    return;  // an edit text the tokenizer refuses
  }
  if (!KeptAroundEdit(stm->AsString(), before, part->AsString(), after)) {
    Fail("editing a part broke the chain", before + part->AsString() + after, stm->AsString());
  }
  // Rewriting the whole list.
  TSQLTokenList* window = stm->list->TokenList();
  if (window->IsEmpty()) return;
  const std::string listBefore = Text(chain->Head(), window->Head()->dllnNext);
  const std::string listAfter = Text(window->Tail()->dllnPrev, chain->Tail());
  try {
    stm->list->SetAsString(edit);
  } catch (const zn::Exception&) {
    return;
  }
  if (!KeptAroundEdit(stm->AsString(), listBefore, stm->list->AsString(), listAfter)) {
    Fail("editing the list broke the chain", listBefore + stm->list->AsString() + listAfter,
         stm->AsString());
  }
}

// The companions against their regular-expression forms; the line-break word is the word
// after the text's first \x01, or "from".
void CheckCompanions(const std::string& text) {
  auto same = [](const char* what, const std::string& want, const std::string& got) {
    if (want != got) Fail(what, want, got);
  };
  same("LimpiarSaltosDeLineaContinuos", oracle::LimpiarSaltosDeLineaContinuos(text),
       TBasicSQLParser::LimpiarSaltosDeLineaContinuos(text));
  same("LimpiarSaltoDeLineaInicioFinal", oracle::LimpiarSaltoDeLineaInicioFinal(text),
       TBasicSQLParser::LimpiarSaltoDeLineaInicioFinal(text));
  same("IdentificadoresEnMayusculas", oracle::IdentificadoresEnMayusculas(text),
       TBasicSQLParser::IdentificadoresEnMayusculas(text));
  auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::string word;
  const size_t cut = text.find('\x01');
  if (cut != std::string::npos) {
    for (size_t i = cut + 1; i < text.size() && word.size() < 8 && wordChar(text[i]); ++i) {
      word += text[i];
    }
  }
  if (word.empty()) word = "from";
  same("AgregarSaltoLineaEnToken", oracle::AgregarSaltoLineaEnToken(text, word),
       TBasicSQLParser::AgregarSaltoLineaEnToken(text, word));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::vector<TSQLTokenObj> raw;
  const bool scanned = Scan(text, raw);

  const std::string fixed = TBasicSQLParser::FixSQLtext(text);  // must not raise
  const std::string regexFixed = oracle::FixSQLtext(text);
  if (fixed != regexFixed) Fail("FixSQLtext differs from its regular expressions", regexFixed, fixed);
  CheckCompanions(text);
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

  // No statement classes by default: every text reads as an unknown statement that keeps its
  // tokens (the statements' grammar is the full-parse target's, fuzz_parse.cpp).
  TAdvancedSQLParser::SetDefaultStatementClasses({});
  TAdvancedSQLParser parser;
  parser.SetTextRaw(fixed);
  while (parser.TokenType() != stEnd) parser.NextToken();
  const std::string back = parser.CurrentStatement()->AsString();
  if (back != fixed) Fail("statement does not write back its text", fixed, back);

  CheckParts(fixed, text.substr(0, std::min<size_t>(text.size(), 24)));
  return 0;
}
