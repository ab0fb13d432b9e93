// TStringList: an ordered list of strings, each with an optional non-owned object pointer.
//
// Indexes are 0-based. Any index out of range raises Exception
// "List index out of bounds (<index>)". Comparisons (IndexOf, Find, sorting, IndexOfName,
// Values) are case-insensitive unless CaseSensitive is set: ASCII and Latin-1 letters folded to
// upper case, then bytes compared (AnsiCompareText), otherwise plain byte order.
//
// Text: the getter writes every line followed by CR LF (so a list of two lines gives
// "a\r\nb\r\n" and an empty list ""); the setter clears the list and splits on CR LF, LF or CR,
// with no empty last line for a trailing break ("a\r\nb" and "a\r\nb\r\n" both give two lines).
//
// Sorted lists keep their order on Add/Append (Insert and Exchange raise Exception
// "Operation not allowed on sorted list"); Duplicates then says what Add does with a string that
// is already present: dupIgnore returns the existing index, dupAccept adds it, dupError raises
// Exception "String list does not allow duplicates".
//
// OnChange runs after every change (not while inside BeginUpdate/EndUpdate; once at EndUpdate).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zn {

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> lines);
  TStringList(const TStringList&) = default;
  TStringList& operator=(const TStringList&) = default;

  // Number of lines.
  int Count() const { return int(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }

  // Adds a line (at its sorted place when Sorted); returns its index.
  int Add(std::string s);
  int AddObject(std::string s, void* object);
  void Append(std::string s) { Add(std::move(s)); }
  // Inserts before `index` (0 .. Count()).
  void Insert(int index, std::string s);
  void InsertObject(int index, std::string s, void* object);
  void Delete(int index);
  void Clear();
  void Exchange(int index1, int index2);
  // Moves the line at curIndex to newIndex (the others shift).
  void Move(int curIndex, int newIndex);

  const std::string& operator[](int index) const { return Strings(index); }
  const std::string& Strings(int index) const;
  void SetStrings(int index, std::string s);
  void* Objects(int index) const;
  void SetObject(int index, void* object);

  // Index of the first line equal to s, -1 when absent (binary search when Sorted).
  int IndexOf(std::string_view s) const;
  int IndexOfObject(const void* object) const;
  // Sorted lists: true when found; `index` gets the found position or the insertion position.
  // On an unsorted list it searches linearly and gives Count() when absent.
  bool Find(std::string_view s, int& index) const;

  // See the file comment.
  std::string Text() const;
  void SetText(std::string_view text);

  // Delimited text: lines joined by Delimiter; a line holding the delimiter, the quote character
  // or (unless StrictDelimiter) a byte <= ' ' is quoted with QuoteChar, inner quotes doubled. A
  // list of one empty line gives two quote characters; other empty lines stay empty ("a,,b").
  // CommaText uses ',' and '"' whatever Delimiter and QuoteChar say (StrictDelimiter still
  // applies to DelimitedText only). The setters clear the list and split: quoted items may hold
  // anything; unquoted items end at the delimiter or, when StrictDelimiter is false, also at a
  // byte <= ' '; such blanks between items are skipped; a trailing delimiter adds an empty line.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  char Delimiter = ',';
  char QuoteChar = '"';
  bool StrictDelimiter = false;

  // name=value lines (NameValueSeparator '=' by default). Names(i) is the part before the first
  // separator ("" when the line has none); ValueFromIndex(i) the part after it. Values(name) is
  // the value of the first line whose name matches, "" when none. SetValues replaces that line's
  // value, appends "name=value" when none, and deletes the line when value is empty.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(std::string_view name) const;
  void SetValues(std::string_view name, std::string_view value);
  int IndexOfName(std::string_view name) const;
  char NameValueSeparator = '=';

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);  // sorting an unsorted list sorts it at once
  void Sort();                  // stable sort by the comparison above
  TDuplicates Duplicates = dupIgnore;
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool value);  // re-sorts a sorted list

  // Replaces lines, objects, Sorted, CaseSensitive, Duplicates and the delimiter settings with
  // `source`'s. OnChange is not copied.
  void Assign(const TStringList& source);
  void AddStrings(const TStringList& source);

  void BeginUpdate() { ++update_count_; }
  void EndUpdate();
  std::function<void()> OnChange;

  // Iteration over the strings.
  class const_iterator;
  const_iterator begin() const;
  const_iterator end() const;

  // The strings themselves.
  std::vector<std::string> ToVector() const;

  bool operator==(const TStringList& other) const;  // same strings in the same order

 private:
  struct Item {
    std::string s;
    void* object = nullptr;
  };
  int Compare(std::string_view a, std::string_view b) const;
  void CheckIndex(int index) const;
  void Changed();
  int InsertSortedPlace(std::string_view s);  // -1 when dupIgnore found one (sets found_)
  std::string JoinDelimited(char delimiter, char quote) const;
  void SplitDelimited(std::string_view text, char delimiter, char quote, bool strict);

  std::vector<Item> items_;
  bool sorted_ = false;
  bool case_sensitive_ = false;
  int update_count_ = 0;
  bool changed_in_update_ = false;

 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;
    explicit const_iterator(std::vector<Item>::const_iterator it) : it_(it) {}
    reference operator*() const { return it_->s; }
    pointer operator->() const { return &it_->s; }
    const_iterator& operator++() { ++it_; return *this; }
    const_iterator operator++(int) { auto t = *this; ++it_; return t; }
    const_iterator& operator--() { --it_; return *this; }
    difference_type operator-(const const_iterator& o) const { return it_ - o.it_; }
    bool operator==(const const_iterator& o) const { return it_ == o.it_; }
    bool operator!=(const const_iterator& o) const { return it_ != o.it_; }

   private:
    std::vector<Item>::const_iterator it_;
  };
};

inline TStringList::const_iterator TStringList::begin() const {
  return const_iterator(items_.begin());
}
inline TStringList::const_iterator TStringList::end() const {
  return const_iterator(items_.end());
}

}  // namespace zn
