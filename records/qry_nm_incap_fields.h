// The persistent fields of the incapacity record QryNmIncap: 86 fields (64 data fields, 21
// calculated display fields, one look-up field), in stream order, with kind, size, display
// label, required flag, provider flags and the rule handlers bound to each.
//
// Provider flags: a data field is written by inserts and updates and compared with its old
// value to find the row again, except the fields marked update only (written, not compared).
// The four fields of the record's key (cod_empr, rmt_inca, cod_empl, nro_cont, the index
// QryNmIncapIndexPKey) also carry pfInKey.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/data/app_server.h"
#include "platform/data/field.h"

namespace zn {

class TDtmNmIncap;

// A field rule of the data module (validation or change handler).
using TIncapFieldHandler = void (TDtmNmIncap::*)(TField& Sender);

enum TIncapFieldFlag : unsigned {
  kRequired = 1u << 0,    // post refuses a null value
  kUpdateOnly = 1u << 1,  // pfInUpdate only (not pfInWhere)
  kMoney = 1u << 2,       // shown as money (currency float)
  kFixed = 1u << 3,       // fixed-length text column
  kHidden = 1u << 4,      // not shown (Visible false)
  kKey = 1u << 5,         // part of the record's key (pfInKey)
};

struct TIncapFieldDef {
  TIncapFieldDef(const char* name, TFieldType dataType, int size, const char* label,
                 TFieldKind kind, unsigned flags, TIncapFieldHandler onValidate = nullptr,
                 TIncapFieldHandler onChange = nullptr)
      : Name(name),
        DataType(dataType),
        Size(size),
        Label(label),
        Kind(kind),
        Flags(flags),
        OnValidate(onValidate),
        OnChange(onChange) {}

  const char* Name;
  TFieldType DataType;  // ftSmallint, ftInteger, ftFloat, ftString, ftDateTime
  int Size;             // characters of a text field, 0 otherwise
  const char* Label;    // nullptr: none (the field name shows)
  TFieldKind Kind;
  unsigned Flags;  // TIncapFieldFlag bits
  // Rules bound to the field; nullptr: none.
  TIncapFieldHandler OnValidate;
  TIncapFieldHandler OnChange;
};

// The 86 fields of QryNmIncap, in stream order.
const std::vector<TIncapFieldDef>& QryNmIncapFieldDefs();
// The entry of that name (exact), nullptr when none.
const TIncapFieldDef* FindIncapFieldDef(std::string_view name);
// The 12 persistent fields of QryIncRecla (the reclassified incapacity), each defined as the
// QryNmIncap field of the same name.
const std::vector<const char*>& QryIncReclaFieldNames();

// Creates the field a definition describes (not yet added to a dataset). The look-up settings
// of DtfNmbEmpresa (key cod_empr, COD_EMPR and INI_EMPR of the main form's company dataset) are
// set here; its look-up dataset is bound when the main form is linked.
std::unique_ptr<TField> CreateIncapField(const TIncapFieldDef& def);

}  // namespace zn
