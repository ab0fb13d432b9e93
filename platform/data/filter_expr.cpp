/*
 * Turns a filter text into a tree of nodes and tests stored rows against it one at a time. The
 * constructor runs Tokenize and a recursive descent Parser, which looks up field names in the
 * dataset and fits text literals to the field beside them, so a bad filter fails there with
 * EDatabaseError. Accepts then hands each row to an Evaluator, which walks the tree without
 * changing it. Evaluation uses three-valued logic: comparing with a null or empty value gives
 * Null, meaning unknown, and a row passes on a definite true alone. Nodes keep raw field pointers,
 * so the fields must outlive the expression.
 */
#include "platform/data/filter_expr.h"

#include <cctype>

#include "platform/data/dataset.h"
#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

enum class TNodeKind {
  kLiteral,
  kField,
  kCompare,
  kAnd,
  kOr,
  kNot,
  kIsNull,
  kLike,
  kIn,
  kArith,
  kNegate,
  kFunc,
};

// The first six compare and the last four calculate. They share one enum because a node has a
// single op member, so Compare answers Null if it is ever given an arithmetic one.
enum class TOp { kEq, kNe, kLt, kGt, kLe, kGe, kAdd, kSub, kMul, kDiv };

// One struct serves every kind, and the kind decides which members count: op for kCompare and
// kArith, negated for kIsNull, kLike and kIn. Operands sit in args from left to right; for kIn,
// args[0] is the tested value and the rest are the list.
struct TFilterExpression::Node {
  TNodeKind kind = TNodeKind::kLiteral;
  TOp op = TOp::kEq;
  bool negated = false;
  Variant value;                  // literal
  // Not owned. Eval calls ValueOf through it for each row, so the field must still exist then.
  const TField* field = nullptr;  // field reference
  // Index into the row vector, copied from the field while parsing. A negative or too large index
  // makes Eval read the field as Null.
  int column = -1;
  std::string func;  // UPPER, LOWER, TRIM
  std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = TFilterExpression::Node;

enum class TTok { kEnd, kName, kNumber, kString, kOp, kLParen, kRParen, kComma };

struct Token {
  TTok kind = TTok::kEnd;
  std::string text;
  // Zero-based byte offset in the filter text; error messages add 1 to it.
  size_t pos = 0;
};

// Being noreturn, it lets ParsePrimary end its default case without returning a node.
[[noreturn]] void Fail(std::string_view text, const std::string& what) {
  throw EDatabaseError("Invalid filter expression \"" + std::string(text) + "\": " + what);
}

// Splits the text into tokens and always ends the list with kEnd. The Parser relies on that: it
// steps only over tokens it has recognised, so it never moves past kEnd and Peek needs no bounds
// check.
std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    // The character tests of <cctype> are undefined for negative values, so bytes of 0x80 and
    // above must be made unsigned first.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    Token t;
    t.pos = i;
    // Bytes from 0x80 up count as letters, so UTF-8 field names work without quotes. '$' and '#'
    // may follow but not start a name.
    if (std::isalpha(c) || c == '_' || c >= 0x80) {
      size_t j = i;
      while (j < n && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' ||
                       s[j] == '$' || s[j] == '#' || static_cast<unsigned char>(s[j]) >= 0x80))
        ++j;
      t.kind = TTok::kName;
      t.text = std::string(s.substr(i, j - i));
      i = j;
    } else if (std::isdigit(c) ||
               (c == '.' && i + 1 < n && std::isdigit((unsigned char)s[i + 1]))) {
      size_t j = i;
      while (j < n && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      // An exponent is taken only when a digit follows the e and its optional sign. "2e3" is one
      // number, while "2em" gives the number 2 and then the name em.
      if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < n && std::isdigit(static_cast<unsigned char>(s[k]))) {
          j = k;
          while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        }
      }
      t.kind = TTok::kNumber;
      t.text = std::string(s.substr(i, j - i));
      i = j;
    } else if (c == '\'') {
      std::string text;
      size_t j = i + 1;
      bool closed = false;
      while (j < n) {
        if (s[j] == '\'') {
          // Two quotes in a row stand for one quote inside the text, so 'it''s' yields it's. A
          // single quote ends the literal.
          if (j + 1 < n && s[j + 1] == '\'') {
            text += '\'';
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        text += s[j++];
      }
      if (!closed) Fail(s, "unterminated text at position " + std::to_string(i + 1));
      t.kind = TTok::kString;
      t.text = std::move(text);
      i = j;
    } else if (c == '[' || c == '"') {
      const char close = c == '[' ? ']' : '"';
      // The name runs to the first closing character. There is no doubling as in text literals, so
      // a name in brackets cannot contain ']'.
      size_t j = s.find(close, i + 1);
      if (j == std::string_view::npos)
        Fail(s, "unterminated name at position " + std::to_string(i + 1));
      t.kind = TTok::kName;
      t.text = std::string(s.substr(i + 1, j - i - 1));
      t.pos = i;
      i = j + 1;
      t.text = "\x01" + t.text;  // marks a quoted name: never a keyword
    } else if (c == '(') {
      t.kind = TTok::kLParen;
      ++i;
    } else if (c == ')') {
      t.kind = TTok::kRParen;
      ++i;
    } else if (c == ',') {
      t.kind = TTok::kComma;
      ++i;
    } else {
      // Two-character operators must come before their one-character beginnings. With "<" first,
      // "<=" would split into "<" and "=" and the parser would reject it.
      static const char* kOps[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "+", "-", "*", "/"};
      bool found = false;
      for (const char* op : kOps) {
        std::string_view o(op);
        if (s.substr(i, o.size()) == o) {
          t.kind = TTok::kOp;
          t.text = std::string(o);
          i += o.size();
          found = true;
          break;
        }
      }
      if (!found)
        Fail(s, std::string("unexpected character '") + char(c) + "' at position " +
                    std::to_string(i + 1));
    }
    out.push_back(std::move(t));
  }
  out.push_back(Token{TTok::kEnd, "", n});
  return out;
}

bool IsDateField(const TField* f) {
  return f && f->DataType() == TFieldType::ftDateTime;
}

// Lists the types for which Coerce tries to read a text literal as a number. For other types, and
// for null, the literal is left as text.
bool IsNumberField(const TField* f) {
  if (!f) return false;
  switch (f->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      return true;
    default:
      return false;
  }
}

// One method per precedence level, each calling the next tighter one: OR, AND, NOT, comparison, +
// and -, * and /, sign, then single values. Thus "a = 1 OR b = 2 AND c = 3" groups as a = 1 OR (b
// = 2 AND c = 3).
class Parser {
 public:
  Parser(const TDataSet& ds, std::string_view text) : ds_(ds), text_(text), toks_(Tokenize(text)) {}

  std::unique_ptr<Node> Parse() {
    auto n = ParseOr();
    // The grammar stops at the first token it cannot use, so anything left over is an error. This
    // is what rejects "a = 1 b" and chained comparisons such as "1 < a < 5".
    if (Peek().kind != TTok::kEnd) Fail(text_, "unexpected text at position " + Pos());
    return n;
  }

 private:
  const Token& Peek() const { return toks_[i_]; }
  std::string Pos() const { return std::to_string(Peek().pos + 1); }
  // Matches without regard to case. A quoted name carries the \x01 prefix and so cannot equal a
  // keyword.
  bool IsKeyword(const char* kw) const {
    return Peek().kind == TTok::kName && SameText(Peek().text, kw);
  }
  bool AcceptKeyword(const char* kw) {
    if (!IsKeyword(kw)) return false;
    ++i_;
    return true;
  }
  void Expect(TTok kind, const char* what) {
    if (Peek().kind != kind) Fail(text_, std::string("expected ") + what + " at position " + Pos());
    ++i_;
  }

  static std::unique_ptr<Node> Make(TNodeKind k) {
    auto n = std::make_unique<Node>();
    n->kind = k;
    return n;
  }

  // The loop makes the tree so far the left operand of each new node, so a chain is evaluated from
  // left to right.
  std::unique_ptr<Node> ParseOr() {
    auto left = ParseAnd();
    while (AcceptKeyword("OR")) {
      auto n = Make(TNodeKind::kOr);
      n->args.push_back(std::move(left));
      n->args.push_back(ParseAnd());
      left = std::move(n);
    }
    return left;
  }

  std::unique_ptr<Node> ParseAnd() {
    auto left = ParseNot();
    while (AcceptKeyword("AND")) {
      auto n = Make(TNodeKind::kAnd);
      n->args.push_back(std::move(left));
      n->args.push_back(ParseNot());
      left = std::move(n);
    }
    return left;
  }

  // NOT sits above comparison, so "NOT a = 1" negates the whole comparison. The recursion accepts
  // repeated NOTs.
  std::unique_ptr<Node> ParseNot() {
    if (AcceptKeyword("NOT")) {
      auto n = Make(TNodeKind::kNot);
      n->args.push_back(ParseNot());
      return n;
    }
    return ParseCompare();
  }

  // A text literal compared with a date or number field is read as the field's kind.
  void Coerce(Node& a, Node& b) {
    // The field may stand on either side. Nothing happens unless one operand is a plain field and
    // the other a text literal, so for "UPPER(a) = 'x'" the types are sorted out later, in
    // Compare.
    Node* field = a.kind == TNodeKind::kField ? &a : b.kind == TNodeKind::kField ? &b : nullptr;
    Node* lit = a.kind == TNodeKind::kLiteral ? &a : b.kind == TNodeKind::kLiteral ? &b : nullptr;
    if (!field || !lit || lit->value.VarType() != TVarType::varString) return;
    const std::string s = lit->value.AsString();
    if (IsDateField(field->field)) {
      // A literal that is no date stops the parse here. Left as text, it would make the comparison
      // unknown for each row and silently filter everything out.
      TDateTime dt;
      if (TryStrToDate(s, dt) || TryIsoToDateTime(s, dt))
        lit->value = Variant::Date(dt);
      else
        Fail(text_, "'" + s + "' is not a valid date");
    } else if (IsNumberField(field->field)) {
      // Unlike a bad date, text that is no number is kept as it is, and Compare then falls back to
      // comparing as text.
      double d;
      if (TryStrToFloat(Trim(s), d)) lit->value = Variant(d);
    }
  }

  // Handles at most one test after the left operand. Without one it returns the operand itself,
  // which lets a boolean field or a parenthesised condition stand alone.
  std::unique_ptr<Node> ParseCompare() {
    auto left = ParseAdd();
    if (AcceptKeyword("IS")) {
      auto n = Make(TNodeKind::kIsNull);
      n->negated = AcceptKeyword("NOT");
      if (!AcceptKeyword("NULL")) Fail(text_, "expected NULL at position " + Pos());
      n->args.push_back(std::move(left));
      return n;
    }
    bool negated = false;
    // Looks one token ahead so that NOT is consumed only as part of NOT LIKE or NOT IN. Any other
    // NOT after an operand stays in place and is reported as unexpected text.
    if (IsKeyword("NOT") && i_ + 1 < toks_.size() && toks_[i_ + 1].kind == TTok::kName &&
        (SameText(toks_[i_ + 1].text, "LIKE") || SameText(toks_[i_ + 1].text, "IN"))) {
      ++i_;
      negated = true;
    }
    if (AcceptKeyword("LIKE")) {
      auto n = Make(TNodeKind::kLike);
      n->negated = negated;
      n->args.push_back(std::move(left));
      n->args.push_back(ParseAdd());
      return n;
    }
    if (AcceptKeyword("IN")) {
      auto n = Make(TNodeKind::kIn);
      n->negated = negated;
      Expect(TTok::kLParen, "'('");
      n->args.push_back(std::move(left));
      for (;;) {
        auto item = ParseAdd();
        // The tested value is already in args[0], so each list item is fitted to the field by
        // itself. At least one item is required, because ParseAdd fails on an empty list.
        Coerce(*n->args[0], *item);
        n->args.push_back(std::move(item));
        if (Peek().kind == TTok::kComma) {
          ++i_;
          continue;
        }
        break;
      }
      Expect(TTok::kRParen, "')'");
      return n;
    }
    if (Peek().kind == TTok::kOp) {
      const std::string& op = Peek().text;
      TOp o;
      if (op == "=")
        o = TOp::kEq;
      else if (op == "<>" || op == "!=")
        o = TOp::kNe;
      else if (op == "<")
        o = TOp::kLt;
      else if (op == ">")
        o = TOp::kGt;
      else if (op == "<=")
        o = TOp::kLe;
      else if (op == ">=")
        o = TOp::kGe;
      else
        return left;
      ++i_;
      auto right = ParseAdd();
      // "x = NULL" reads as "x IS NULL".
      if ((o == TOp::kEq || o == TOp::kNe) && right->kind == TNodeKind::kLiteral &&
          right->value.IsNull()) {
        // An ordinary comparison with Null would be unknown for every row, so a null test is built
        // instead, negated for <> and !=.
        auto n = Make(TNodeKind::kIsNull);
        n->negated = o == TOp::kNe;
        n->args.push_back(std::move(left));
        return n;
      }
      // Must run before the operands are moved into the node, since it may replace the literal's
      // value in place.
      Coerce(*left, *right);
      auto n = Make(TNodeKind::kCompare);
      n->op = o;
      n->args.push_back(std::move(left));
      n->args.push_back(std::move(right));
      return n;
    }
    return left;
  }

  // Groups from the left, which matters for minus: "10 - 3 - 2" becomes (10 - 3) - 2 = 5, not 9.
  std::unique_ptr<Node> ParseAdd() {
    auto left = ParseMul();
    while (Peek().kind == TTok::kOp && (Peek().text == "+" || Peek().text == "-")) {
      auto n = Make(TNodeKind::kArith);
      n->op = Peek().text == "+" ? TOp::kAdd : TOp::kSub;
      ++i_;
      n->args.push_back(std::move(left));
      n->args.push_back(ParseMul());
      left = std::move(n);
    }
    return left;
  }

  // Also groups from the left, so "12 / 3 * 2" is 8, not 2.
  std::unique_ptr<Node> ParseMul() {
    auto left = ParseUnary();
    while (Peek().kind == TTok::kOp && (Peek().text == "*" || Peek().text == "/")) {
      auto n = Make(TNodeKind::kArith);
      n->op = Peek().text == "*" ? TOp::kMul : TOp::kDiv;
      ++i_;
      n->args.push_back(std::move(left));
      n->args.push_back(ParseUnary());
      left = std::move(n);
    }
    return left;
  }

  // A sign binds tighter than * and /, so "-a * b" is (-a) * b. A plus sign leaves no node behind.
  std::unique_ptr<Node> ParseUnary() {
    if (Peek().kind == TTok::kOp && Peek().text == "-") {
      ++i_;
      auto n = Make(TNodeKind::kNegate);
      n->args.push_back(ParseUnary());
      return n;
    }
    if (Peek().kind == TTok::kOp && Peek().text == "+") {
      ++i_;
      return ParseUnary();
    }
    return ParsePrimary();
  }

  std::unique_ptr<Node> ParsePrimary() {
    const Token t = Peek();
    switch (t.kind) {
      case TTok::kNumber: {
        ++i_;
        auto n = Make(TNodeKind::kLiteral);
        int64_t iv;
        // Digits alone become an integer. If they do not fit into 64 bits, or there is a point or
        // exponent, the text is read as a double; "1.2.3" arrives here as one token.
        if (t.text.find_first_of(".eE") == std::string::npos && TryStrToInt64(t.text, iv))
          n->value = Variant(iv);
        else {
          double d;
          std::string s = t.text;
          if (!TryStrToFloat(s, d)) Fail(text_, "bad number '" + t.text + "'");
          n->value = Variant(d);
        }
        return n;
      }
      case TTok::kString: {
        ++i_;
        auto n = Make(TNodeKind::kLiteral);
        n->value = Variant(t.text);
        return n;
      }
      case TTok::kLParen: {
        ++i_;
        auto n = ParseOr();
        Expect(TTok::kRParen, "')'");
        return n;
      }
      case TTok::kName: {
        ++i_;
        // Strips the marker that Tokenize put before quoted names. Quoting skips the tests for
        // constants and functions below, so [Null] or "True" can name a field.
        const bool quoted = !t.text.empty() && t.text[0] == '\x01';
        const std::string name = quoted ? t.text.substr(1) : t.text;
        if (!quoted) {
          if (SameText(name, "NULL")) {
            auto n = Make(TNodeKind::kLiteral);
            n->value = Variant::Null();
            return n;
          }
          if (SameText(name, "TRUE") || SameText(name, "FALSE")) {
            auto n = Make(TNodeKind::kLiteral);
            n->value = Variant(SameText(name, "TRUE"));
            return n;
          }
          // These words are functions only when a parenthesis follows; otherwise a field called
          // Trim can still be used without quotes.
          if (Peek().kind == TTok::kLParen &&
              (SameText(name, "UPPER") || SameText(name, "LOWER") || SameText(name, "TRIM"))) {
            ++i_;
            auto n = Make(TNodeKind::kFunc);
            n->func = UpperCase(name);
            n->args.push_back(ParseOr());
            Expect(TTok::kRParen, "')'");
            return n;
          }
        }
        TField* f = ds_.FindField(name);
        if (!f) throw EDatabaseError("Field '" + name + "' not found");
        // Only fkData fields are accepted, since evaluation reads the value from a column of the
        // stored row.
        if (f->FieldKind() != fkData)
          throw EDatabaseError("Field '" + name + "' cannot be used in a filter");
        auto n = Make(TNodeKind::kField);
        n->field = f;
        n->column = TFilterExpression::ColumnOfField(*f);
        return n;
      }
      default:
        Fail(text_, "expected a value at position " + Pos());
    }
  }

  const TDataSet& ds_;
  std::string_view text_;
  std::vector<Token> toks_;
  size_t i_ = 0;
};

// LIKE with '%' (any text) and '_' (one character).
bool LikeMatch(std::string_view s, std::string_view p) {
  // star holds the place of the last '%' in the pattern, or npos, and mark the text position up to
  // which that '%' has swallowed characters. Remembering just the last '%' is enough, so no
  // recursion is needed.
  size_t si = 0, pi = 0, star = std::string_view::npos, mark = 0;
  auto charLen = [](std::string_view t, size_t i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    size_t len = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 1;
    // Capped at the bytes left, so a multi-byte character cut off at the end cannot push the
    // position past the text.
    return std::min(len, t.size() - i);
  };
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '%') {
      star = pi++;
      mark = si;
    } else if (pi < p.size() && p[pi] == '_') {
      // Steps over a whole UTF-8 character, so one '_' matches one accented letter and not just
      // its first byte.
      si += charLen(s, si);
      ++pi;
    } else if (pi < p.size() && p[pi] == s[si]) {
      ++si;
      ++pi;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '%' takes one more character and matching resumes after it. For
      // "abcbc" against "%bc", "bc" first matches at 1 with text left over, so mark moves on to 3,
      // where the rest fits.
      pi = star + 1;
      mark += charLen(s, mark);
      si = mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '%') ++pi;
  return pi == p.size();
}

// Booleans count as numbers, so a boolean beside a number is compared by value and not as text.
bool IsNumberKind(const Variant& v) {
  return v.IsNumeric() || v.VarType() == TVarType::varBoolean;
}

}  // namespace

int TFilterExpression::ColumnOfField(const TField& f) {
  return f.column_;
}

TFilterExpression::TFilterExpression(const TDataSet& dataset, std::string_view text,
                                     bool caseInsensitive, bool partialCompare)
    : case_insensitive_(caseInsensitive), partial_compare_(partialCompare) {
  // The parser holds only a view of the text and a reference to the dataset, and ends with this
  // constructor. The tree copies the strings it needs, so the caller's text may go away
  // afterwards.
  Parser p(dataset, text);
  root_ = p.Parse();
}

// Defined here because the header only declares Node, and unique_ptr needs the complete type to
// delete it.
TFilterExpression::~TFilterExpression() = default;

namespace {

// Works on a reference to the row, so it must not outlive the Accepts call that creates it.
struct Evaluator {
  const std::vector<Variant>& row;
  bool ci;
  bool partial;

  Variant Eval(const Node& n) const {
    switch (n.kind) {
      case TNodeKind::kLiteral:
        return n.value;
      case TNodeKind::kField: {
        if (n.column < 0 || size_t(n.column) >= row.size()) return Variant::Null();
        const Variant& raw = row[size_t(n.column)];
        try {
          // If the stored value does not convert to the field's type, the raw value is used, so
          // one odd row does not abort filtering.
          return n.field->ValueOf(raw);
        } catch (const EConvertError&) {
          return raw;
        }
      }
      // False wins over unknown: false AND Null is false, while true AND Null is Null. The right
      // side is skipped once the left is false.
      case TNodeKind::kAnd: {
        Variant a = Eval(*n.args[0]);
        if (IsFalse(a)) return Variant(false);
        Variant b = Eval(*n.args[1]);
        if (IsFalse(b)) return Variant(false);
        if (IsTrue(a) && IsTrue(b)) return Variant(true);
        return Variant::Null();
      }
      // The mirror image of AND: true wins over unknown, and the right side is skipped once the
      // left is true.
      case TNodeKind::kOr: {
        Variant a = Eval(*n.args[0]);
        if (IsTrue(a)) return Variant(true);
        Variant b = Eval(*n.args[1]);
        if (IsTrue(b)) return Variant(true);
        if (IsFalse(a) && IsFalse(b)) return Variant(false);
        return Variant::Null();
      }
      case TNodeKind::kNot: {
        Variant a = Eval(*n.args[0]);
        // The opposite of unknown is still unknown, so a row with a null field passes neither "a =
        // 1" nor "NOT a = 1".
        if (a.IsNullOrEmpty()) return Variant::Null();
        return Variant(!Truth(a));
      }
      case TNodeKind::kIsNull: {
        bool isNull = Eval(*n.args[0]).IsNullOrEmpty();
        return Variant(n.negated ? !isNull : isNull);
      }
      case TNodeKind::kCompare:
        // The last argument tells Compare whether the right side was typed as a literal. Only then
        // can a trailing '*' be a wildcard; a star in field data stays an ordinary character.
        return Compare(n.op, Eval(*n.args[0]), Eval(*n.args[1]),
                       n.args[1]->kind == TNodeKind::kLiteral);
      case TNodeKind::kLike: {
        Variant a = Eval(*n.args[0]), b = Eval(*n.args[1]);
        if (a.IsNullOrEmpty() || b.IsNullOrEmpty()) return Variant::Null();
        std::string s = Text(a), p = Text(b);
        if (ci) {
          s = AnsiUpperCase(s);
          p = AnsiUpperCase(p);
        }
        bool m = LikeMatch(s, p);
        return Variant(n.negated ? !m : m);
      }
      case TNodeKind::kIn: {
        // A match decides at once, but a null item leaves a miss undecided. With a = 2, "a IN (1,
        // NULL)" is unknown, and so is "a NOT IN (1, NULL)", so neither accepts the row.
        Variant a = Eval(*n.args[0]);
        if (a.IsNullOrEmpty()) return Variant::Null();
        bool unknown = false;
        for (size_t i = 1; i < n.args.size(); ++i) {
          Variant r = Compare(TOp::kEq, a, Eval(*n.args[i]), false);
          if (IsTrue(r)) return Variant(!n.negated);
          if (r.IsNullOrEmpty()) unknown = true;
        }
        if (unknown) return Variant::Null();
        return Variant(n.negated);
      }
      case TNodeKind::kArith: {
        Variant a = Eval(*n.args[0]), b = Eval(*n.args[1]);
        if (a.IsNullOrEmpty() || b.IsNullOrEmpty()) return Variant::Null();
        // Plus joins texts only when neither side is a number: 'a' + 'b' is ab, but '2' + 3 is
        // calculated as 5.
        if (n.op == TOp::kAdd &&
            (a.VarType() == TVarType::varString || b.VarType() == TVarType::varString) &&
            !(IsNumberKind(a) || IsNumberKind(b)))
          return Variant(Text(a) + Text(b));
        // Calculation is done in double even for integers, so 7 / 2 gives 3.5.
        double x = Number(a), y = Number(b);
        switch (n.op) {
          case TOp::kAdd:
            return Result(a, b, x + y);
          case TOp::kSub:
            return Result(a, b, x - y);
          case TOp::kMul:
            return Variant(x * y);
          default:
            // Division by zero makes the result unknown, so the row fails the comparison instead
            // of raising an error.
            if (y == 0) return Variant::Null();
            return Variant(x / y);
        }
      }
      case TNodeKind::kNegate: {
        Variant a = Eval(*n.args[0]);
        if (a.IsNullOrEmpty()) return a;
        return Variant(-Number(a));
      }
      case TNodeKind::kFunc: {
        Variant a = Eval(*n.args[0]);
        if (a.IsNullOrEmpty()) return a;
        std::string s = Text(a);
        if (n.func == "UPPER") return Variant(AnsiUpperCase(s));
        if (n.func == "LOWER") return Variant(AnsiLowerCase(s));
        return Variant(Trim(s));
      }
    }
    return Variant::Null();
  }

  // Only a date on the left keeps the date type; one date minus another gives a plain number.
  static Variant Result(const Variant& a, const Variant& b, double v) {
    // A date plus or minus a number stays a date.
    if (a.VarType() == TVarType::varDate && b.VarType() != TVarType::varDate)
      return Variant::Date(v);
    return Variant(v);
  }

  static bool IsTrue(const Variant& v) { return !v.IsNullOrEmpty() && Truth(v); }
  static bool IsFalse(const Variant& v) { return !v.IsNullOrEmpty() && !Truth(v); }
  // A value that cannot be converted counts as false, not unknown, so NOT turns it into true.
  static bool Truth(const Variant& v) {
    try {
      return v.AsBoolean();
    } catch (const EConvertError&) {
      return false;
    }
  }
  static std::string Text(const Variant& v) {
    try {
      return v.AsString();
    } catch (const EConvertError&) {
      return std::string();
    }
  }
  // Text that is no number counts as 0 in calculations. Compare does its own parsing instead,
  // because there a failure must lead to a text comparison.
  static double Number(const Variant& v) {
    try {
      if (v.VarType() == TVarType::varString) {
        double d;
        return TryStrToFloat(Trim(v.AsString()), d) ? d : 0.0;
      }
      return v.AsFloat();
    } catch (const EConvertError&) {
      return 0.0;
    }
  }

  // Picks the way to compare from the types of both values, reduces it to c as negative, zero or
  // positive, and lets op judge c at the end. Null or empty on either side gives Null.
  Variant Compare(TOp op, const Variant& a, const Variant& b, bool rightIsLiteral) const {
    if (a.IsNullOrEmpty() || b.IsNullOrEmpty()) return Variant::Null();
    int c;
    const bool ad = a.VarType() == TVarType::varDate, bd = b.VarType() == TVarType::varDate;
    if ((IsNumberKind(a) || ad) && (IsNumberKind(b) || bd)) {
      double x = a.AsFloat(), y = b.AsFloat();
      c = x < y ? -1 : x > y ? 1 : 0;
    } else if (ad || bd) {
      TDateTime x, y;
      try {
        x = a.AsDateTime();
        y = b.AsDateTime();
      } catch (const EConvertError&) {
        // Text that cannot be read as a date makes the comparison unknown; only literals beside a
        // date field were checked during parsing.
        return Variant::Null();
      }
      c = x < y ? -1 : x > y ? 1 : 0;
    } else if ((IsNumberKind(a) && b.VarType() == TVarType::varString) ||
               (IsNumberKind(b) && a.VarType() == TVarType::varString)) {
      double x, y;
      // The comma expression sets the double and yields true, so okx and oky are false only for
      // text that does not parse. The number 10 against text '9' is thus greater, whereas two
      // texts '10' and '9' compare character by character.
      bool okx = IsNumberKind(a) ? (x = a.AsFloat(), true) : TryStrToFloat(Trim(a.AsString()), x);
      bool oky = IsNumberKind(b) ? (y = b.AsFloat(), true) : TryStrToFloat(Trim(b.AsString()), y);
      if (!okx || !oky) {
        c = CompareStr(Text(a), Text(b));
      } else {
        c = x < y ? -1 : x > y ? 1 : 0;
      }
    } else {
      std::string x = Text(a), y = Text(b);
      if (op == TOp::kEq || op == TOp::kNe) {
        // 'abc*' matches texts that start with abc.
        if (partial && rightIsLiteral && !y.empty() && y.back() == '*') {
          // The star is dropped and the rest must start the text, so 'ab*' accepts abc. A lone '*'
          // leaves an empty prefix and matches each non-empty text. Operators other than = and <>
          // treat the star as an ordinary character.
          std::string prefix = y.substr(0, y.size() - 1);
          bool m =
              ci ? StartsText(prefix, x) || AnsiUpperCase(x).rfind(AnsiUpperCase(prefix), 0) == 0
                 : x.rfind(prefix, 0) == 0;
          return Variant(op == TOp::kEq ? m : !m);
        }
      }
      c = ci ? AnsiCompareText(x, y) : CompareStr(x, y);
    }
    switch (op) {
      case TOp::kEq:
        return Variant(c == 0);
      case TOp::kNe:
        return Variant(c != 0);
      case TOp::kLt:
        return Variant(c < 0);
      case TOp::kGt:
        return Variant(c > 0);
      case TOp::kLe:
        return Variant(c <= 0);
      case TOp::kGe:
        return Variant(c >= 0);
      default:
        return Variant::Null();
    }
  }
};

}  // namespace

bool TFilterExpression::Accepts(const std::vector<Variant>& row) const {
  if (!root_) return true;
  Evaluator e{row, case_insensitive_, partial_compare_};
  Variant v = e.Eval(*root_);
  // The result must be a boolean. Unknown fails, and so does a filter that yields a bare number or
  // text, such as "1".
  return v.VarType() == TVarType::varBoolean && v.AsBoolean();
}

}  // namespace zn
