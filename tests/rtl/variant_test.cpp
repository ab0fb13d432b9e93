/*
 * Checks the variant type that carries values of differing kinds: which kind each constructor
 * gives, how values convert, when two are equal and how arrays behave. A conversion that would
 * lose information raises EConvertError, whereas empty and null quietly become zero, false or
 * empty text. Conversions to and from text use the process-wide format settings.
 */
#include "rtl/variant.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"
#include "tests/rtl/separators_guard.h"

namespace zn {
namespace {

TEST(Variant, KindsAndNullConversions) {
  EXPECT_EQ(Variant().VarType(), TVarType::varEmpty);
  EXPECT_EQ(Variant::Null().VarType(), TVarType::varNull);
  EXPECT_EQ(Variant(true).VarType(), TVarType::varBoolean);
  EXPECT_EQ(Variant(1).VarType(), TVarType::varInteger);
  // The kind follows the C++ type and not the size of the value, so a small int64_t stays
  // varInt64.
  EXPECT_EQ(Variant(int64_t(1)).VarType(), TVarType::varInt64);
  EXPECT_EQ(Variant(1.5).VarType(), TVarType::varDouble);
  EXPECT_EQ(Variant("a").VarType(), TVarType::varString);
  EXPECT_EQ(Variant::Date(1).VarType(), TVarType::varDate);
  EXPECT_EQ(VarArrayOf({1, "a"}).VarType(), TVarType::varArray);
  for (const Variant& v : {Variant(), Variant::Null()}) {
    EXPECT_TRUE(v.IsNullOrEmpty());
    EXPECT_EQ(v.AsString(), "");
    EXPECT_EQ(v.AsInteger(), 0);
    EXPECT_EQ(v.AsFloat(), 0.0);
    EXPECT_FALSE(v.AsBoolean());
    EXPECT_EQ(v.AsDateTime(), 0.0);
  }
  // The two convert alike but remain distinct, so equality cannot stand in for IsNullOrEmpty.
  EXPECT_NE(Variant(), Variant::Null());
}

TEST(Variant, Conversions) {
  TSeparatorsGuard english('.', ',');  // the table is written with the desktop's English separators
  EXPECT_EQ(Variant("42").AsInteger(), 42);
  EXPECT_EQ(Variant(" 2.5 ").AsFloat(), 2.5);
  EXPECT_THROW(Variant("4x").AsInteger(), EConvertError);
  EXPECT_THROW(Variant("abc").AsFloat(), EConvertError);
  EXPECT_EQ(Variant(3.0).AsInteger(), 3);
  // A fraction is refused, not rounded; 3.0 passes because nothing is lost.
  EXPECT_THROW(Variant(3.5).AsInteger(), EConvertError);
  // 2 to the power 40 does not fit 32 bits and must not be truncated.
  EXPECT_THROW(Variant(int64_t(1) << 40).AsInteger(), EConvertError);
  EXPECT_EQ(Variant(52147.0).AsString(), "52147");
  EXPECT_EQ(Variant(0.25).AsString(), "0.25");
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_TRUE(Variant(2).AsBoolean());
  EXPECT_EQ(Variant::Date(EncodeDate(2024, 3, 5)).AsString(), "05/03/2024");
  EXPECT_EQ(Variant::Date(EncodeDate(2024, 3, 5) + 0.5).AsString(), "05/03/2024 12:00:00");
  EXPECT_EQ(Variant("05/03/2024").AsDateTime(), EncodeDate(2024, 3, 5));
  // ISO text is accepted although the short date format is dd/MM/yyyy.
  EXPECT_EQ(Variant("2024-03-05").AsDateTime(), EncodeDate(2024, 3, 5));
  EXPECT_THROW(VarArrayOf({1}).AsString(), EConvertError);
  EXPECT_EQ(VarToStr(Variant::Null()), "");
}

// Numbers compare by value across integer and floating kinds, but text and dates do not equal a
// number of the same value. Arrays compare element by element under the same rules, and their
// lengths must match.
TEST(Variant, Equality) {
  EXPECT_EQ(Variant(1), Variant(1.0));
  EXPECT_EQ(Variant(1), Variant(int64_t(1)));
  EXPECT_NE(Variant(1), Variant("1"));
  EXPECT_NE(Variant(1), Variant::Date(1));
  EXPECT_EQ(Variant::Date(1), Variant::Date(1));
  EXPECT_EQ(VarArrayOf({1, "a"}), VarArrayOf({1.0, "a"}));
  EXPECT_NE(VarArrayOf({1}), VarArrayOf({1, 2}));
}

TEST(Variant, Arrays) {
  Variant a = VarArrayOf({1, "two", Variant::Null()});
  EXPECT_EQ(a.ArrayLength(), 3u);
  EXPECT_EQ(a[1].AsString(), "two");
  // Indexes start at 0, so 3 is one past the end of this array.
  EXPECT_THROW(a[3], EConvertError);
  EXPECT_THROW(Variant(1)[0], EConvertError);
  Variant b = a;  // copies share until written
  // Writing through one copy must give it its own elements first, or the other would read 5 here
  // too.
  b[0] = 5;
  EXPECT_EQ(a[0].AsInteger(), 1);
  EXPECT_EQ(b[0].AsInteger(), 5);
  // Asking a non-array for its length gives 0, while indexing it throws.
  EXPECT_EQ(Variant(1).ArrayLength(), 0u);
}

}  // namespace
}  // namespace zn
