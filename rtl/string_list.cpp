/*
 * Keeps an ordered list of strings, each with an attached pointer, and converts it to and from
 * line text, delimited text and name/value lines. Additions go through AddObject, which uses Find
 * to choose the position when the list is sorted; that binary search relies on the items being in
 * the order Compare gives. Edits report through Changed, which calls OnChange at once or, while an
 * update is open, leaves a single call to the matching EndUpdate. The parsers and AddStrings open
 * such an update around their work. The attached pointers are stored and copied but not freed
 * here.
 */
#include "rtl/string_list.h"

#include <algorithm>
#include <fmt/format.h>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn {

TStringList::TStringList(std::initializer_list<std::string> lines) {
  for (const auto& s : lines) items_.push_back({s, nullptr});
}

// The one ordering used by searching, sorting and name lookup. Sorting with another rule would
// make the binary search in Find miss items.
int TStringList::Compare(std::string_view a, std::string_view b) const {
  return case_sensitive_ ? CompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw Exception(fmt::format("List index out of bounds ({})", index));
}

void TStringList::Changed() {
  if (update_count_ > 0) {
    changed_in_update_ = true;
    return;
  }
  if (OnChange) OnChange();
}

void TStringList::EndUpdate() {
  // Only the outermost EndUpdate notifies, and only if something changed meanwhile. The flag is
  // cleared before the handler runs, so a handler that opens its own update starts afresh. An
  // extra call at count 0 does nothing.
  if (update_count_ > 0 && --update_count_ == 0 && changed_in_update_) {
    changed_in_update_ = false;
    if (OnChange) OnChange();
  }
}

int TStringList::Add(std::string s) { return AddObject(std::move(s), nullptr); }

int TStringList::AddObject(std::string s, void* object) {
  int index = Count();
  if (sorted_) {
    // Find leaves the insertion position in index even when it returns false. Duplicates is
    // consulted only for sorted lists; an ignored duplicate returns the existing index, keeps the
    // old pointer and sends no notification.
    if (Find(s, index)) {
      if (Duplicates == dupIgnore) return index;
      if (Duplicates == dupError) throw Exception("String list does not allow duplicates");
    }
  }
  items_.insert(items_.begin() + index, Item{std::move(s), object});
  Changed();
  return index;
}

void TStringList::Insert(int index, std::string s) { InsertObject(index, std::move(s), nullptr); }

void TStringList::InsertObject(int index, std::string s, void* object) {
  if (sorted_) throw Exception("Operation not allowed on sorted list");
  // An index equal to Count() is allowed and appends.
  if (index < 0 || index > Count())
    throw Exception(fmt::format("List index out of bounds ({})", index));
  items_.insert(items_.begin() + index, Item{std::move(s), object});
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list is not a change, so no notification is sent.
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  if (sorted_) throw Exception("Operation not allowed on sorted list");
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[size_t(index1)], items_[size_t(index2)]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  Item item = std::move(items_[size_t(curIndex)]);
  items_.erase(items_.begin() + curIndex);
  // newIndex is the final position, counted after the removal: moving 0 to 2 in A, B, C leaves B,
  // C, then inserts A at 2 for B, C, A.
  items_.insert(items_.begin() + newIndex, std::move(item));
  Changed();
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index);
  return items_[size_t(index)].s;
}

void TStringList::SetStrings(int index, std::string s) {
  if (sorted_) throw Exception("Operation not allowed on sorted list");
  CheckIndex(index);
  items_[size_t(index)].s = std::move(s);
  Changed();
}

void* TStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[size_t(index)].object;
}

void TStringList::SetObject(int index, void* object) {
  CheckIndex(index);
  items_[size_t(index)].object = object;
  Changed();
}

int TStringList::IndexOf(std::string_view s) const {
  if (sorted_) {
    int index;
    // On a miss Find sets index to an insertion position, which must not be returned as a hit.
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (Compare(items_[size_t(i)].s, s) == 0) return i;
  return -1;
}

int TStringList::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[size_t(i)].object == object) return i;
  return -1;
}

bool TStringList::Find(std::string_view s, int& index) const {
  if (!sorted_) {
    for (int i = 0; i < Count(); ++i) {
      if (Compare(items_[size_t(i)].s, s) == 0) {
        index = i;
        return true;
      }
    }
    // A miss in an unsorted list yields the append position.
    index = Count();
    return false;
  }
  // Lower bound; with dupAccept the first of equal strings is found.
  int lo = 0, hi = Count();
  // Everything before lo is less than s, and everything from hi on is not. In a, c, c, e a search
  // for "c" narrows to 1, the first "c"; "d" ends at 3, where it would be inserted, and returns
  // false.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (Compare(items_[size_t(mid)].s, s) < 0) lo = mid + 1;
    else hi = mid;
  }
  index = lo;
  return lo < Count() && Compare(items_[size_t(lo)].s, s) == 0;
}

std::string TStringList::Text() const {
  std::string r;
  for (const auto& item : items_) {
    r += item.s;
    // The last line gets a break too. SetText adds no item for a final break, so lines free of CR
    // and LF survive a round trip.
    r += "\r\n";
  }
  return r;
}

void TStringList::SetText(std::string_view text) {
  // Groups the Clear and the Adds into one notification.
  BeginUpdate();
  Clear();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    size_t j = i;
    while (j < n && text[j] != '\r' && text[j] != '\n') ++j;
    // Two breaks in a row give an empty item: "a\n\nb" becomes "a", "", "b". Add applies the
    // sorting and duplicate rules, so a sorted list may end up in another order or with fewer
    // items than the text has lines.
    Add(std::string(text.substr(i, j - i)));
    if (j < n && text[j] == '\r') {
      ++j;
      if (j < n && text[j] == '\n') ++j;  // CR LF is one break
    } else if (j < n) {
      ++j;  // LF
    }
    i = j;
  }
  EndUpdate();
}

std::string TStringList::JoinDelimited(char delimiter, char quote) const {
  // A list holding one empty string must differ from an empty list, which gives "". The quote pair
  // is read back as one empty item.
  if (items_.size() == 1 && items_[0].s.empty()) return std::string(2, quote);
  std::string r;
  for (size_t k = 0; k < items_.size(); ++k) {
    const std::string& s = items_[k].s;
    bool needs_quote = false;
    for (char c : s) {
      // These characters would otherwise end the item or open a quoted part when the text is split
      // again. The cast keeps bytes of 0x80 and above from counting as blanks where char is
      // signed.
      if (c == delimiter || c == quote ||
          (!StrictDelimiter && static_cast<unsigned char>(c) <= ' ')) {
        needs_quote = true;
        break;
      }
    }
    if (k > 0) r += delimiter;
    r += needs_quote ? AnsiQuotedStr(s, quote) : s;
  }
  return r;
}

void TStringList::SplitDelimited(std::string_view text, char delimiter, char quote, bool strict) {
  BeginUpdate();
  Clear();
  // Outside quotes, blanks separate items just as the delimiter does unless strict is set: "a b,c"
  // gives three items, or "a b" and "c" when strict.
  auto blank = [&](char c) { return !strict && static_cast<unsigned char>(c) <= ' '; };
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && blank(text[i])) ++i;
  while (i < n) {
    std::string item;
    if (text[i] == quote) {
      ++i;
      while (i < n) {
        if (text[i] == quote) {
          // A doubled quote inside a quoted item stands for one quote character; a single one
          // closes it. If the text ends first, the item is what was read so far.
          if (i + 1 < n && text[i + 1] == quote) {
            item += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      // Anything after the closing quote up to the next separator is part of the item.
      while (i < n && text[i] != delimiter && !blank(text[i])) item += text[i++];
    } else {
      while (i < n && text[i] != delimiter && !blank(text[i])) item += text[i++];
    }
    // Also adds the empty item between two adjacent delimiters: "a,,b" gives "a", "", "b".
    Add(std::move(item));
    while (i < n && blank(text[i])) ++i;
    if (i < n && text[i] == delimiter) {
      ++i;
      while (i < n && blank(text[i])) ++i;
      // The outer loop ends here and would not add it: "a," gives "a" and "".
      if (i == n) Add("");  // a trailing delimiter ends with an empty item
    }
  }
  EndUpdate();
}

std::string TStringList::CommaText() const { return JoinDelimited(',', '"'); }
void TStringList::SetCommaText(std::string_view text) { SplitDelimited(text, ',', '"', false); }
std::string TStringList::DelimitedText() const { return JoinDelimited(Delimiter, QuoteChar); }
void TStringList::SetDelimitedText(std::string_view text) {
  SplitDelimited(text, Delimiter, QuoteChar, StrictDelimiter);
}

std::string TStringList::Names(int index) const {
  const std::string& s = Strings(index);
  // Splits at the first separator, so with '=' the line "a=b=c" has the name "a" and the value
  // "b=c". A line without one has neither.
  const size_t p = s.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& s = Strings(index);
  const size_t p = s.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[size_t(i)].s;
    const size_t p = s.find(NameValueSeparator);
    // Lines without a separator are skipped, even when the whole line equals the name.
    if (p != std::string::npos && Compare(std::string_view(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  // A missing name and a name with an empty value both return an empty string; use IndexOfName to
  // tell them apart.
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  std::string line = std::string(name) + NameValueSeparator + std::string(value);
  // An empty value removes the line rather than storing "name=".
  if (value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    Add(std::move(line));
  } else if (sorted_) {
    // SetStrings raises on a sorted list, and the new text may belong elsewhere, so the line is
    // removed and added again.
    Delete(i);
    Add(std::move(line));
  } else {
    SetStrings(i, std::move(line));
  }
}

void TStringList::Sort() {
  // The stable sort keeps items that compare equal in their previous relative order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return Compare(a.s, b.s) < 0; });
  Changed();
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  // The items must be in order before the flag lets Find use binary search. Turning sorting off
  // leaves the order as it is.
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == case_sensitive_) return;
  case_sensitive_ = value;
  // The order depends on the comparison rule, so a sorted list must be rearranged before the next
  // Find.
  if (sorted_) Sort();
}

void TStringList::Assign(const TStringList& source) {
  if (&source == this) return;
  items_ = source.items_;
  sorted_ = source.sorted_;
  case_sensitive_ = source.case_sensitive_;
  Duplicates = source.Duplicates;
  Delimiter = source.Delimiter;
  QuoteChar = source.QuoteChar;
  StrictDelimiter = source.StrictDelimiter;
  NameValueSeparator = source.NameValueSeparator;
  // OnChange and the open-update state are not copied; the target keeps its own handler and
  // notifies it.
  Changed();
}

void TStringList::AddStrings(const TStringList& source) {
  BeginUpdate();
  const std::vector<Item> copy = source.items_;  // source may be *this
  for (const Item& item : copy) AddObject(item.s, item.object);
  EndUpdate();
}

std::vector<std::string> TStringList::ToVector() const {
  std::vector<std::string> r;
  r.reserve(items_.size());
  for (const auto& item : items_) r.push_back(item.s);
  return r;
}

bool TStringList::operator==(const TStringList& other) const {
  // Compares the strings byte for byte and in order, whatever the case setting; pointers and list
  // settings play no part.
  return items_.size() == other.items_.size() &&
         std::equal(items_.begin(), items_.end(), other.items_.begin(),
                    [](const Item& a, const Item& b) { return a.s == b.s; });
}

}  // namespace zn
