/*
 * Checks what happens when a single field is read or written: conversion, validation, change
 * handlers, old and prior values, and display texts. The fixture opens the dataset on its first
 * row, C1, and tests call Edit before writing, since a write outside edit or insert state is
 * refused. A write runs validation, stores the value, calls OnChange, recalculates and then tells
 * the data sources. Most tests hook one or more of these steps and compare the resulting log or
 * the value left behind. The last test creates fields directly, without a dataset.
 */
#include "platform/data/field.h"

#include <gtest/gtest.h>

#include "platform/data/data_source.h"
#include "rtl/sys_utils.h"
#include "tests/platform/data/test_support.h"

namespace zn::testing {
namespace {

// No lookup dataset is passed to AddIncapFields here. Handlers set by a test come after Open, so
// opening the dataset does not trigger them.
class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds.SetName("QryNmIncap");
    ds.SetRemoteServer(&conn.connection);
    ds.SetProviderName("DtsPNmIncap");
    AddIncapFields(ds);
    ds.Open();
  }
  FakeConnection conn{MakeDatabase()};
  TClientDataSet ds;
  // Looks the field up by name on each call and raises if it does not exist, so a misspelt name
  // fails the test at once.
  TField& F(const char* name) { return ds.FieldByName(name); }
};

// The order of a write: validation sees the proposed value (by object and by name), then the
// value is stored, OnChange runs, calculated fields are recomputed, data sources are told.
TEST_F(FieldTest, WriteRunsValidateStoreChangeCalcAndDataSourceInOrder) {
  std::vector<std::string> log;
  TDataSource src;
  src.SetDataSet(&ds);
  src.OnDataChange = [&](TDataSource&, TField* f) {
    // The field pointer is null when the whole record changed; those notifications are left out of
    // the log.
    if (f) log.push_back("data:" + f->FieldName() + "=" + f->AsString());
  };
  F("num_dias").OnValidate = [&](TField& f) {
    // Reads the proposed value in three ways, through the field, by name and through FieldValues,
    // and all must agree. The dataset is not marked as modified yet because nothing has been
    // stored.
    log.push_back("validate:" + f.AsString() + "/" + ds.FieldByName("num_dias").AsString() + "/" +
                  ds.FieldValues("num_dias").AsString() +
                  " modified=" + (ds.Modified() ? "1" : "0"));
  };
  F("num_dias").OnChange = [&](TField& f) {
    log.push_back("change:" + f.AsString() + " modified=" + (ds.Modified() ? "1" : "0"));
  };
  ds.OnCalcFields = [&](TDataSet& d) {
    log.push_back("calc:" + d.FieldByName("num_dias").AsString());
    d.FieldByName("DtfNomEmpl").SetAsString("days " + d.FieldByName("num_dias").AsString());
  };
  ds.Edit();
  // Removes what Edit may have logged, so that the comparison covers the write alone.
  log.clear();
  F("num_dias").SetAsFloat(12);
  EXPECT_EQ(log, (std::vector<std::string>{"validate:12/12/12 modified=0", "change:12 modified=1",
                                           "calc:12", "data:num_dias=12"}));
  EXPECT_EQ(F("DtfNomEmpl").AsString(), "days 12");

  // An equal value runs the change handler again; without AutoCalcFields no recalculation.
  ds.SetAutoCalcFields(false);
  log.clear();
  F("num_dias").SetAsFloat(12);
  EXPECT_EQ(log, (std::vector<std::string>{"validate:12/12/12 modified=1", "change:12 modified=1",
                                           "data:num_dias=12"}));
}

TEST_F(FieldTest, RefusedValueKeepsTheOldOneAndReachesTheWriter) {
  bool changed = false;
  F("num_dias").OnValidate = [](TField& f) {
    if (f.AsFloat() > 30) throw Exception("No se permite ingresar una incapacidad mayor a 30 días");
  };
  F("num_dias").OnChange = [&](TField&) { changed = true; };
  ds.Edit();
  try {
    // 31 is over the limit of 30, so the error reaches the caller. The field goes back to 10,
    // OnChange does not run and the record does not count as modified.
    F("num_dias").SetAsFloat(31);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "No se permite ingresar una incapacidad mayor a 30 días");
  }
  EXPECT_EQ(F("num_dias").AsFloat(), 10);
  EXPECT_FALSE(changed);
  EXPECT_FALSE(ds.Modified());
}

TEST_F(FieldTest, ChangeHandlerErrorKeepsTheStoredValueAndStillTellsDataSources) {
  int told = 0;
  TDataSource src;
  src.SetDataSet(&ds);
  // Adds 1 for a field notification and 0 for a record notification, so the expected total is the
  // one write.
  src.OnDataChange = [&](TDataSource&, TField* f) { told += f != nullptr; };
  F("obs_erva").OnChange = [](TField&) { throw Exception("stop"); };
  ds.Edit();
  // OnChange runs after the value is stored, so an error there comes too late to refuse it: "x"
  // stays. To reject a value, a handler has to raise from OnValidate.
  EXPECT_THROW(F("obs_erva").SetAsString("x"), Exception);
  EXPECT_EQ(F("obs_erva").AsString(), "x");
  EXPECT_EQ(told, 1);
}

// Handlers write other fields at once; a validation handler that writes its own field (as the
// entity rule does before refusing) leaves the nested write in place.
TEST_F(FieldTest, NestedWritesRunAtOnce) {
  std::vector<std::string> log;
  F("fec_desd").OnChange = [&](TField& f) {
    log.push_back("desd");
    ds.FieldByName("fec_hast")
        .SetAsDateTime(f.AsDateTime() + ds.FieldByName("num_dias").AsFloat() - 1);
    log.push_back("desd done, hast=" + DateToStr(ds.FieldByName("fec_hast").AsDateTime()));
  };
  F("fec_hast").OnChange = [&](TField&) { log.push_back("hast"); };
  ds.Edit();
  // num_dias is 10, so the end date becomes 1 May + 10 - 1 = 10 May. "hast" is logged before "desd
  // done", which shows that the inner write finishes before the outer handler goes on.
  F("fec_desd").SetAsDateTime(EncodeDate(2024, 5, 1));
  EXPECT_EQ(log, (std::vector<std::string>{"desd", "hast", "desd done, hast=10/05/2024"}));

  F("val_inca").OnValidate = [](TField& f) {
    // Clear writes this same field and so calls this handler again. The null check ends that
    // second call at once; the negative value is then refused, but the null from the nested write
    // stays instead of the old amount.
    if (!f.IsNull() && f.AsFloat() < 0) {
      f.Clear();
      throw Exception("Entidad EPS No Existe en La Base de Datos!!!");
    }
  };
  EXPECT_THROW(F("val_inca").SetAsFloat(-1), Exception);
  EXPECT_TRUE(F("val_inca").IsNull());
}

// The day-count rules detach the other side's handler while they write, so a count computed
// from the dates does not compute the dates back; the guard re-attaches on every exit.
TEST_F(FieldTest, HandlersDetachAndReattachThemselvesWhileRunning) {
  int dateWrites = 0, countWrites = 0;
  // Both are declared before either is assigned, because each handler refers to the other by
  // reference.
  TFieldNotifyEvent countChange;
  TFieldNotifyEvent hastChange;
  countChange = [&](TField& f) {
    ++countWrites;
    TField& hast = ds.FieldByName("fec_hast");
    // Without this, writing the end date would run hastChange, which would write num_dias again.
    hast.OnChange = nullptr;
    struct Reattach {
      TField& field;
      TFieldNotifyEvent& handler;
      // A destructor also runs when the write below raises, so the partner is attached again in
      // that case too.
      ~Reattach() { field.OnChange = handler; }
    } guard{hast, hastChange};
    hast.SetAsDateTime(ds.FieldByName("fec_desd").AsDateTime() + f.AsFloat() - 1);
  };
  hastChange = [&](TField& f) {
    ++dateWrites;
    TField& days = ds.FieldByName("num_dias");
    days.OnChange = nullptr;  // its own partner, detached while this handler writes
    days.SetAsFloat(f.AsDateTime() - ds.FieldByName("fec_desd").AsDateTime() + 1);
    days.OnChange = countChange;
    // The handler replaces itself while it is running, so the field must keep the callable alive
    // until the call returns.
    ds.FieldByName("fec_hast").OnChange = nullptr;     // detaches itself ...
    ds.FieldByName("fec_hast").OnChange = hastChange;  // ... and comes back
  };
  F("num_dias").OnChange = countChange;
  F("fec_hast").OnChange = hastChange;
  ds.Edit();
  // 1 January + 4 - 1 gives 4 January. In the other direction, 20 January gives 20 - 1 + 1 = 20
  // days.
  F("num_dias").SetAsFloat(4);
  EXPECT_EQ(F("fec_hast").AsDateTime(), EncodeDate(2024, 1, 4));
  F("fec_hast").SetAsDateTime(EncodeDate(2024, 1, 20));
  EXPECT_EQ(F("num_dias").AsFloat(), 20);
  // One call on each side shows that neither calculation triggered the other.
  EXPECT_EQ(countWrites, 1);
  EXPECT_EQ(dateWrites, 1);
  EXPECT_TRUE(bool(F("num_dias").OnChange));
  EXPECT_TRUE(bool(F("fec_hast").OnChange));
}

TEST_F(FieldTest, NullReadsAsEmptyZeroFalseAndDateZero) {
  // Row 2 has no observation text and row 3 has no amount; each supplies the null for its group of
  // checks.
  ds.Locate("rmt_inca", 2);
  TField& obs = F("obs_erva");
  EXPECT_TRUE(obs.IsNull());
  EXPECT_EQ(obs.AsString(), "");
  EXPECT_EQ(obs.DisplayText(), "");
  ds.Locate("rmt_inca", 3);
  TField& val = F("val_inca");
  EXPECT_TRUE(val.IsNull());
  EXPECT_EQ(val.AsFloat(), 0.0);
  EXPECT_EQ(val.AsInteger(), 0);
  EXPECT_FALSE(val.AsBoolean());
  ds.Edit();
  F("fec_desd").Clear();
  EXPECT_EQ(F("fec_desd").AsDateTime(), 0.0);
  // The typed getters cannot tell null from a real zero; IsNull or Value can.
  EXPECT_TRUE(F("fec_desd").Value().IsNull());
}

TEST_F(FieldTest, WritesConvertToTheFieldsKind) {
  ds.Edit();
  // An empty text is stored as null, in number and text fields alike. The accented text has 12
  // characters but takes 24 bytes in UTF-8, and it still fits the size of 12. The cases run in
  // order on one record, so cod_empr ends at 6, which the check after the loop relies on.
  struct Case {
    const char* field;
    Variant in;
    Variant stored;
  } cases[] = {
      {"cod_empr", Variant("7"), Variant(7)},
      {"cod_empr", Variant(6.5), Variant(6)},  // rounded half to even, as the desktop does
      {"rmt_inca", Variant(""), Variant::Null()},
      {"num_dias", Variant("2.5"), Variant(2.5)},
      {"num_dias", Variant(true), Variant(1.0)},
      {"nro_cont", Variant(123), Variant("123")},
      {"nro_cont", Variant("ABCDEFGHIJKL"), Variant("ABCDEFGHIJKL")},
      {"nro_cont", Variant("ñáéíóúñáéíóú"), Variant("ñáéíóúñáéíóú")},  // characters, not bytes
      {"nro_cont", Variant(""), Variant::Null()},
      {"fec_desd", Variant("15/03/2024"), D(2024, 3, 15)},
      {"fec_desd", Variant("2024-03-16"), D(2024, 3, 16)},
      {"fec_desd", Variant(45000.0), Variant::Date(45000)},
      {"EST_INCA", Variant("P"), Variant("P")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + VarToStr(c.in));
    F(c.field).SetValue(c.in);
    EXPECT_EQ(F(c.field).Value(), c.stored);
  }
  // A number outside the field's range raises EDatabaseError and leaves the 6 in place, while a
  // text that cannot be read as a number or a date raises EConvertError.
  EXPECT_THROW(F("cod_empr").SetAsInteger(40000), EDatabaseError);
  EXPECT_EQ(F("cod_empr").AsInteger(), 6);
  EXPECT_THROW(F("num_dias").SetAsString("diez"), EConvertError);
  EXPECT_THROW(F("fec_desd").SetAsString("31/02/2024"), EConvertError);
  // A text longer than its field is refused whole, never cut; the field keeps its value.
  F("nro_cont").SetAsString("ñáéíóúñáéíóú");
  // The first two texts have 13 characters, one too many. The third would fit without its two
  // trailing blanks, so blanks count towards the length and are not trimmed to make a text fit.
  for (const char* longer : {"ABCDEFGHIJKLM", "ñáéíóúñáéíóúñ", "' OR '1'='1'  "}) {
    SCOPED_TRACE(longer);
    try {
      F("nro_cont").SetAsString(longer);
      // Records the failure but goes on, so the remaining texts are still tried; FAIL() would
      // leave the test.
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), "The value is too long for field 'nro_cont': at most 12 characters");
    }
    EXPECT_EQ(F("nro_cont").AsString(), "ñáéíóúñáéíóú");
  }
  // A trailing blank is kept (the new record's observation text ends in one).
  F("obs_erva").SetAsString("REG. INCAP ");
  EXPECT_EQ(F("obs_erva").AsString(), "REG. INCAP ");
}

TEST_F(FieldTest, WritesNeedEditStateAndAWritableField) {
  try {
    // The dataset is still browsing here, and a write does not switch it to edit by itself.
    F("num_dias").SetAsFloat(1);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Los datos no están en edición ni en inserción");
  }
  // This field stays locked even in edit state, while the other fields can still be changed. The
  // message uses the display label.
  F("val_inca").SetReadOnly(true);
  ds.Edit();
  try {
    F("val_inca").SetAsFloat(1);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "El campo 'Valor incapacidad' no se puede modificar");
  }
  EXPECT_FALSE(F("val_inca").CanModify());
  EXPECT_TRUE(F("num_dias").CanModify());
}

TEST_F(FieldTest, OldValueIsTheValueAsReadNewValueTheCurrentOne) {
  F("EST_INCA").OnValidate = [](TField& f) {
    // During validation the proposed value is already the new one, and the old value is still the
    // one read from the server.
    EXPECT_EQ(f.OldValue(), Variant("A"));
    EXPECT_EQ(f.NewValue(), Variant("C"));
  };
  ds.Edit();
  F("EST_INCA").SetAsString("C");
  // The handler expects "C", so it is removed before "N" is written below.
  F("EST_INCA").OnValidate = nullptr;
  EXPECT_EQ(F("EST_INCA").OldValue(), Variant("A"));
  EXPECT_EQ(F("EST_INCA").NewValue(), Variant("C"));
  ds.Post();
  // Still unapplied: the old value stays the one read from the server.
  EXPECT_EQ(F("EST_INCA").OldValue(), Variant("A"));
  ds.Edit();
  F("EST_INCA").SetAsString("N");
  EXPECT_EQ(F("EST_INCA").OldValue(), Variant("A"));
  ds.Cancel();
  ds.Append();
  // A record being added was never read from the server, so it has no old value.
  EXPECT_TRUE(F("EST_INCA").OldValue().IsNull());
}

// What a person types in the displayed form (thousands, currency, decimal comma) or plainly is
// read; anything else is refused in Spanish and the field keeps its value.
TEST_F(FieldTest, TypedTextsInTheDisplayedForm) {
  // The currency symbol comes from the shared format settings, not from the field, so it is set
  // before any text is read or shown.
  FormatSettings().CurrencyString = "$";
  ds.Edit();
  static const struct {
    const char* text;
    double value;
  } cases[] = {{"1000000,50", 1000000.5},    {"1.000.000", 1000000},
               {"$1.000.000,50", 1000000.5}, {"$ 12", 12},
               {"2500,5", 2500.5},           {"7.5", 7.5}};
  // A dot counts as a thousands separator when it marks groups of three digits, so "1.000.000" is
  // one million; in "7.5" it is the decimal point. The last case leaves 7.5 in the field, which
  // the checks below expect to find unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    F("val_inca").SetText(c.text);
    EXPECT_DOUBLE_EQ(F("val_inca").AsFloat(), c.value);
  }
  // A text taken from the display, with its symbol and separators, must be accepted as input and
  // give the same number.
  F("val_inca").SetText(F("val_inca").DisplayText());  // what the field shows reads back
  EXPECT_DOUBLE_EQ(F("val_inca").AsFloat(), 7.5);
  try {
    F("val_inca").SetText("abc");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' no es un número válido");
  }
  EXPECT_DOUBLE_EQ(F("val_inca").AsFloat(), 7.5);
  try {
    F("fec_desd").SetText("31/02/2024");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'31/02/2024' no es una fecha válida");
  }
  F("fec_desd").SetText("15/03/2024");
  EXPECT_EQ(F("fec_desd").AsDateTime(), EncodeDate(2024, 3, 15));
  ds.Cancel();
}

TEST_F(FieldTest, TextsAndLabels) {
  FormatSettings().CurrencyString = "$";
  // The display text carries the symbol and the thousands separators; the text offered for editing
  // has only the decimal comma.
  EXPECT_EQ(F("val_inca").DisplayText(), "$1.000,50");
  EXPECT_EQ(F("val_inca").Text(), "1000,50");
  EXPECT_EQ(F("fec_desd").DisplayText(), "01/01/2024");
  EXPECT_EQ(F("cod_empl").DisplayLabel(), "Identificación");
  // With no label set, the field name is shown instead.
  EXPECT_EQ(F("num_dias").DisplayLabel(), "num_dias");
  // The dot in the pattern only marks the decimal place; the separator printed is the comma from
  // the settings.
  F("num_dias").SetDisplayFormat("0.00");
  EXPECT_EQ(F("num_dias").DisplayText(), "10,00");
  // The handler serves both forms, and the flag tells it which one is wanted, so the brackets do
  // not get into the text being edited.
  F("nro_cont").OnGetText = [](TField& f, std::string& text, bool display) {
    text = display ? "[" + f.AsString() + "]" : f.AsString();
  };
  EXPECT_EQ(F("nro_cont").DisplayText(), "[C1]");
  ds.Edit();
  // The handler takes over the typed text and has to store it itself. SetAsString does not come
  // back through OnSetText, so it does not call itself.
  F("nro_cont").OnSetText = [](TField& f, const std::string& t) { f.SetAsString(UpperCase(t)); };
  F("nro_cont").SetText("c9");
  EXPECT_EQ(F("nro_cont").AsString(), "C9");
}

TEST(FieldKindTest, FieldsMatchTheirTypes) {
  struct Case {
    TFieldType type;
    const char* name;
  } cases[] = {{TFieldType::ftSmallint, "Smallint"}, {TFieldType::ftInteger, "Integer"},
               {TFieldType::ftFloat, "Float"},       {TFieldType::ftCurrency, "Currency"},
               {TFieldType::ftString, "String"},     {TFieldType::ftFixedChar, "FixedChar"},
               {TFieldType::ftDateTime, "DateTime"}, {TFieldType::ftBlob, "Blob"}};
  for (const Case& c : cases) {
    // These fields belong to no dataset and are held by a pointer that frees them at the end of
    // each pass.
    auto f = CreateField(c.type, "x", 5);
    EXPECT_EQ(f->DataType(), c.type);
    EXPECT_STREQ(FieldTypeName(f->DataType()), c.name);
  }
  // Casting to a reference throws if the object has another class, so this checks the class
  // created as well as its currency flag.
  EXPECT_TRUE(dynamic_cast<TFloatField&>(*CreateField(TFieldType::ftCurrency, "m")).Currency());
  EXPECT_TRUE(
      dynamic_cast<TStringField&>(*CreateField(TFieldType::ftFixedChar, "c", 1)).FixedChar());
  EXPECT_EQ(CreateField(TFieldType::ftString, "s", 12)->Size(), 12);
  // By default a field is sent in updates and used to find its row again, but it is not part of
  // the key; a key column has to be marked as such.
  TProviderFlags def = CreateField(TFieldType::ftString, "s")->ProviderFlags();
  EXPECT_TRUE(def.Contains(pfInUpdate));
  EXPECT_TRUE(def.Contains(pfInWhere));
  EXPECT_FALSE(def.Contains(pfInKey));
}

}  // namespace
}  // namespace zn::testing
