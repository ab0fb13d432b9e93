// The client filter's expression language (see TDataSet::SetFilter for the grammar): parsed
// once into a tree bound to the dataset's fields, then evaluated against stored rows.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/variant.h"

namespace zn {

class TDataSet;
class TField;

class TFilterExpression {
 public:
  struct Node;

  // Parses `text` and binds its names to the fields of `dataset` (data fields only).
  // EDatabaseError on a syntax error or an unknown field, naming the problem.
  TFilterExpression(const TDataSet& dataset, std::string_view text, bool caseInsensitive,
                    bool partialCompare);
  ~TFilterExpression();

  // True when the row (values in the dataset's column order) passes; unknown counts as false.
  bool Accepts(const std::vector<Variant>& row) const;

  // The row column a data field reads (for the parser).
  static int ColumnOfField(const TField& f);

 private:
  std::unique_ptr<Node> root_;
  bool case_insensitive_;
  bool partial_compare_;
};

}  // namespace zn
