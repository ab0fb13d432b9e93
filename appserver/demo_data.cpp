// The demo data set: five companies (countries 1, 2, 5, 6 and 11) with employees and contracts,
// incapacity concepts and their parameters, health and risk entities with an affiliation
// history, calendars for 2025 and 2026, general parameters, users, and an incapacity history
// that holds an extension chain. Written through bound parameters like any other data.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "appserver/credentials.h"
#include "appserver/database.h"
#include "appserver/embedded_server.h"
#include "appserver/schema.h"
#include "rtl/date_time.h"
#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

using TRow = std::vector<std::pair<const char*, Variant>>;

// Builds INSERT statements from column names and values, taking each parameter's type from the
// schema definition. It opens no transaction of its own: CreateDemoDatabase holds one around all
// the seeding, so an exception thrown here undoes the whole data set.
class TSeeder {
 public:
  explicit TSeeder(TDatabase& db) : db_(db) {}

  // Table and column names are looked up in the schema first, so a misspelt one raises an error
  // that names it before any SQL runs. Columns left out of the row are left out of the statement
  // too.
  void Insert(const char* tableName, const TRow& row) {
    const TTableDef* t = FindTable(tableName);
    if (t == nullptr) throw EDatabaseError(std::string("demo: tabla desconocida ") + tableName);
    std::string names, values;
    std::vector<TParamValue> params;
    for (const auto& [col, v] : row) {
      const TColumnDef* c = t->FindColumn(col);
      if (c == nullptr)
        throw EDatabaseError(std::string("demo: columna desconocida ") + tableName + "." + col);
      CheckLength(*t, *c, v);
      // Parameters are named by position, P0, P1 and so on, so the names are unique within the
      // statement; two columns give "VALUES (:P0, :P1)".
      std::string p = "P" + std::to_string(params.size());
      names += (names.empty() ? "" : ", ") + c->Name;
      values += (values.empty() ? ":" : ", :") + p;
      params.push_back({p, c->Type, v});
    }
    db_.Execute("INSERT INTO " + t->Name + " (" + names + ") VALUES (" + values + ")", params);
  }

  // Many rows of the same columns, a hundred to a statement.
  void InsertMany(const char* tableName, const std::vector<const char*>& cols,
                  const std::vector<std::vector<Variant>>& rows) {
    // The table and the columns must exist in the schema, and each row must hold its values in the
    // order of cols. Text lengths are not checked on this path, which the seeding uses for the
    // calendar.
    const TTableDef* t = FindTable(tableName);
    std::string head = "INSERT INTO " + t->Name + " (";
    for (size_t i = 0; i < cols.size(); ++i) head += (i ? ", " : "") + std::string(cols[i]);
    head += ") VALUES ";
    // Splitting keeps the number of bound parameters per statement bounded: the calendar's five
    // columns make at most 500. No rows means no statement, and the last one may be shorter.
    for (size_t start = 0; start < rows.size(); start += 100) {
      std::string sql = head;
      std::vector<TParamValue> params;
      for (size_t r = start; r < rows.size() && r < start + 100; ++r) {
        sql += r == start ? "(" : ", (";
        for (size_t i = 0; i < cols.size(); ++i) {
          // The counter runs on across the rows of one statement, so with five columns the second
          // row starts at P5; restarting it for each row would repeat names.
          std::string p = "P" + std::to_string(params.size());
          sql += (i ? ", :" : ":") + p;
          params.push_back({p, t->FindColumn(cols[i])->Type, rows[r][i]});
        }
        sql += ")";
      }
      db_.Execute(sql, params);
    }
  }

 private:
  // SQLite does not hold texts to their declared length; PostgreSQL does. Keep both alike.
  static void CheckLength(const TTableDef& t, const TColumnDef& c, const Variant& v) {
    // Only texts bound for text columns are measured; nulls, numbers and dates pass.
    if (c.Type != TFieldType::ftString || v.VarType() != TVarType::varString) return;
    size_t chars = 0;
    // Counts characters rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx): "Gómez"
    // is six bytes but counts as five.
    for (unsigned char ch : v.AsString()) chars += (ch & 0xC0) != 0x80;
    if (chars > static_cast<size_t>(c.Size))
      throw EDatabaseError("demo: texto demasiado largo para " + t.Name + "." + c.Name);
  }

  // Borrowed, not owned: the database must outlive the seeder.
  TDatabase& db_;
};

Variant D(int y, int m, int d) {
  return Variant::Date(EncodeDate(y, m, d));
}

// One demo company. Currency refers to a COD_MONE that SeedCompanies inserts, and Country selects
// the minimum wage and the country-specific columns of the incapacities.
struct TCompany {
  int Code;
  int Country;
  const char* Initials;
  const char* Name;
  const char* Nit;
  int Currency;
};

// The codes must stay 1, 2, 3 and so on in array order, because SeedIncapacities finds a company's
// country with kCompanies[Company - 1]. Companies 2 and 5 share currency 2.
const TCompany kCompanies[] = {
    {1, 1, "IANDINAS", "Industrias Andinas S.A.S.", "900123456-1", 1},
    {2, 2, "SLITORAL", "Servicios del Litoral S.A.", "0992345678001", 2},
    {3, 5, "MNORTE", "Manufacturas del Norte S.A. de C.V.", "MNO850101AB1", 3},
    {4, 6, "DANDINA", "Distribuidora Andina del Sur S.A.C.", "20512345678", 4},
    {5, 11, "CISTMO", "Comercializadora del Istmo S.A.", "3-101-456789", 2},
};

// An employee together with the main contract. Group is the payroll group, 1 or 2, and also
// decides the cost centre and the area; Salary is monthly, in the currency of the company.
struct TEmployee {
  int Company;
  double Code;
  const char* Names;
  const char* Surnames;
  const char* Internal;
  const char* Contract;
  int Group;
  double Salary;
};

// Company must be a code of kCompanies; company 5 has no employees. The incapacities,
// accumulations and extra contracts further down repeat these employee codes and contract numbers
// as literals, so a change here has to be carried over to them.
const TEmployee kEmployees[] = {
    {1, 1001, "Ana María", "Gómez Restrepo", "E-1001", "C-1001", 1, 3500000},
    {1, 1002, "Carlos", "Pérez Londoño", "E-1002", "C-1002", 2, 1800000},
    {1, 1003, "Luisa Fernanda", "Martínez Ríos", "E-1003", "C-1003", 1, 4200000},
    {1, 1004, "Julián", "Ospina Vélez", "E-1004", "C-1004", 2, 1300000},
    {1, 1008, "Sofía", "Castaño Arias", "E-1008", "C-1008", 1, 2600000},
    {2, 2001, "Diego", "Andrade Mora", "E-2001", "C-2001", 1, 900},
    {2, 2002, "Verónica", "Cedeño Paz", "E-2002", "C-2002", 2, 750},
    {3, 3001, "Miguel Ángel", "Hernández Ruiz", "E-3001", "C-3001", 1, 18000},
    {3, 3002, "Guadalupe", "Torres Salas", "E-3002", "C-3002", 2, 15000},
    {4, 4001, "Rosa", "Quispe Mamani", "E-4001", "C-4001", 1, 2500},
    {4, 4002, "Jorge", "Huamán Castro", "E-4002", "C-4002", 2, 1800},
};

// The monthly minimum wage of a country's companies (the floor of an incapacity's daily value).
Variant MonthlyMinimumWage(int country) {
  switch (country) {
    case 1: return Variant(1423500.0);
    case 2: return Variant(470.0);
    case 5: return Variant(8364.0);
    case 6: return Variant(1130.0);
    // Country 11, that of company 5, ends here, so its SAL_MINI is stored as null rather than as
    // zero.
    default: return Variant::Null();
  }
}

// Inserts what the later seeding steps refer to: currencies, then for each company its parameters,
// groups, concepts, entities, diagnoses and calendar, and last the rows not tied to the company
// loop, namely general parameters, help pages, users and permissions. Every company gets the same
// catalogue under its own COD_EMPR, so codes such as concept 101 mean the same in all of them.
void SeedCompanies(TSeeder& s, const std::string& admin, const std::string& schemaName) {
  s.Insert("GN_MONED", {{"COD_MONE", 1}, {"NOM_MONE", "Peso colombiano"}, {"SIM_MONE", "$"}});
  s.Insert("GN_MONED", {{"COD_MONE", 2}, {"NOM_MONE", "Dólar"}, {"SIM_MONE", "US$"}});
  s.Insert("GN_MONED", {{"COD_MONE", 3}, {"NOM_MONE", "Peso mexicano"}, {"SIM_MONE", "MX$"}});
  s.Insert("GN_MONED", {{"COD_MONE", 4}, {"NOM_MONE", "Sol"}, {"SIM_MONE", "S/"}});
  for (const TCompany& c : kCompanies) {
    s.Insert("GN_EMPRE", {{"COD_EMPR", c.Code},
                          {"INI_EMPR", c.Initials},
                          {"NOM_EMPR", c.Name},
                          {"NIT_EMPR", c.Nit},
                          {"PAI_EMPR", c.Country},
                          {"COD_DIFL", c.Code},
                          {"COD_MONE", c.Currency}});
    s.Insert("NM_EPARC", {{"COD_EMPR", c.Code},
                          {"INC_VVAC", "S"},
                          {"MAN_NATR", "N"},
                          {"DES_DIIN", "N"},
                          {"INC_D31N", "N"}});
    // 120 is the vacation concept inserted further down; NM_PERAN and NM_PAVAC name the same code,
    // so the four places change together.
    s.Insert("NM_PARCO", {{"COD_EMPR", c.Code}, {"COD_VACT", 120}});
    s.Insert("NM_PARSS", {{"COD_EMPR", c.Code},
                          {"POR_SALU", 4.0},
                          {"POR_PENS", 4.0},
                          {"SAL_MINI", MonthlyMinimumWage(c.Country)}});
    // Pairs incapacity concept 101 with vacation concept 120.
    s.Insert("NM_PERAN", {{"COD_EMPR", c.Code},
                          {"CON_INCA", 101},
                          {"COD_CONC", 120},
                          {"NUM_DIAS", 15.0},
                          {"INT_VACA", "N"},
                          {"ACT_DNAV", "N"}});
    s.Insert("GN_PAZOL",
             {{"COD_EMPR", c.Code}, {"USA_RFTP", "N"}, {"ARC_PHAT", "adjuntos"}, {"PES_ARCH", 10}});
    s.Insert("GN_CCOST", {{"COD_EMPR", c.Code}, {"COD_CCOS", 10}, {"NOM_CCOS", "Administración"}});
    s.Insert("GN_CCOST", {{"COD_EMPR", c.Code}, {"COD_CCOS", 20}, {"NOM_CCOS", "Producción"}});
    s.Insert("SO_AREAS", {{"COD_EMPR", c.Code}, {"COD_AREA", 1}, {"NOM_AREA", "Oficinas"}});
    s.Insert("SO_AREAS",
             {{"COD_EMPR", c.Code}, {"COD_AREA", 2}, {"NOM_AREA", "Planta de producción"}});
    s.Insert("NM_PARES",
             {{"COD_EMPR", c.Code}, {"COD_PARE", 1}, {"NOM_PARE", "Personal administrativo"}});
    s.Insert("NM_PARES",
             {{"COD_EMPR", c.Code}, {"COD_PARE", 2}, {"NOM_PARE", "Personal operativo"}});
    // Group g uses g as its COD_PARE as well, so both NM_PARES rows above are needed. The calendar
    // pairs 1/"CN" and 2/"CV" must equal those written to GN_CALEN below.
    for (int g = 1; g <= 2; ++g) {
      s.Insert("NM_GPROT", {{"COD_EMPR", c.Code},
                            {"COD_GPRO", g},
                            {"NOM_GPRO", g == 1 ? "Administrativo" : "Operativo"},
                            {"CAL_NORM", 1},
                            {"INI_CALN", "CN"},
                            {"CAL_VACA", 2},
                            {"INI_CALV", "CV"},
                            {"COD_PARE", g}});
      s.Insert("NM_PAVAC", {{"COD_EMPR", c.Code},
                            {"COD_GPRO", g},
                            {"COD_CONC", 120},
                            {"ACT_DNAV", "N"},
                            {"INT_VACA", "N"}});
      // The two groups differ here on purpose of the data: DES_DI31 is "S" for group 2 and "N" for
      // group 1, so both settings occur in every company.
      s.Insert("NM_PASSO", {{"COD_EMPR", c.Code},
                            {"COD_GPRO", g},
                            {"INS_INCA", "N"},
                            {"DES_DI31", g == 2 ? "S" : "N"}});
    }
    // Concepts: incapacity concepts with their parameters, and two payroll concepts without.
    struct TConc {
      int Code;
      const char* Name;
      const char* Type;
      int EmployerDays;
      double EntityPct;
      const char* Paternity;
      const char* AtepReport;
    };
    // SeedIncapacities repeats these codes with their types, for example 105 with "ATR", and the
    // two lists must agree. Concepts 103 and 104 share the type "LMA"; what tells them apart is
    // the paternity flag.
    const TConc concepts[] = {
        {101, "Incapacidad general", "IGE", 2, 66.67, "N", "N"},
        {102, "Incapacidad hospitalaria", "IGH", 2, 66.67, "N", "N"},
        {103, "Licencia de maternidad", "LMA", 0, 100, "N", "N"},
        {104, "Licencia de paternidad", "LMA", 0, 100, "S", "N"},
        {105, "Accidente de trabajo", "ATR", 1, 100, "N", "S"},
        {106, "Enfermedad laboral", "EPR", 1, 100, "N", "N"},
    };
    for (const TConc& k : concepts) {
      s.Insert(
          "NM_CONCE",
          {{"COD_EMPR", c.Code}, {"COD_CONC", k.Code}, {"NOM_CONC", k.Name}, {"TIP_CONC", "N"}});
      // Paternity is turned into a std::string because comparing two const char* values would
      // compare addresses, not text. Only concept 104 gets 14 in PAT_DIAS, the others 0; only 101
      // gets LIC_NINO "S".
      s.Insert("NM_PAINC", {{"COD_EMPR", c.Code},
                            {"COD_CONC", k.Code},
                            {"TIP_INCA", k.Type},
                            {"DIA_EMPL", k.EmployerDays},
                            {"POR_ENTI", k.EntityPct},
                            {"LIC_PATE", k.Paternity},
                            {"PAT_DIAS", std::string(k.Paternity) == "S" ? 14 : 0},
                            {"VAL_CALE", "N"},
                            {"CAL_PATE", "C"},
                            {"RES_ATEP", k.AtepReport},
                            {"TIP_NOMI", "N"},
                            {"LIC_NINO", k.Code == 101 ? "S" : "N"},
                            {"DIA_LINI", 0},
                            {"CAL_LINI", "Calendario"},
                            {"VAL_CALI", "N"}});
    }
    s.Insert(
        "NM_CONCE",
        {{"COD_EMPR", c.Code}, {"COD_CONC", 1}, {"NOM_CONC", "Sueldo básico"}, {"TIP_CONC", "N"}});
    s.Insert("NM_CONCE", {{"COD_EMPR", c.Code},
                          {"COD_CONC", 120},
                          {"NOM_CONC", "Vacaciones disfrutadas"},
                          {"TIP_CONC", "N"}});
    s.Insert("NM_PROTO", {{"COD_EMPR", c.Code},
                          {"COD_PROT", 1},
                          {"NOM_PROT", "Sueldo"},
                          {"COD_CONC", 1},
                          {"INC_VARI", "N"}});
    // These two rows are the concepts granted to CONSULTA, repeated in each company; 103 to 106
    // stay ungranted, so the data shows the difference from the administrator.
    s.Insert("NM_UCONC", {{"COD_EMPR", c.Code}, {"COD_CONC", 101}, {"COD_USUA", "CONSULTA"}});
    s.Insert("NM_UCONC", {{"COD_EMPR", c.Code}, {"COD_CONC", 102}, {"COD_USUA", "CONSULTA"}});
    // Health (EPS) and risk (ARP) entities, branch 0.
    const char* eps[] = {"EPS Salud Andina", "EPS Vida Plena"};
    const char* arp[] = {"ARL Protección Laboral", "ARL Riesgos Unidos"};
    // Each pass adds one entity of either kind. Health entities get codes 1 and 2, risk entities
    // 11 and 12, so the number alone tells them apart; the tax numbers end in the same e + 1,
    // giving "800000001" and "810000001" first.
    for (int e = 0; e < 2; ++e) {
      s.Insert("NM_ENTID", {{"COD_EMPR", c.Code},
                            {"TIP_ENTI", "EPS"},
                            {"COD_ENTI", e + 1},
                            {"COD_SUCU", 0},
                            {"NOM_ENTI", eps[e]},
                            {"NIT_ENTI", "80000000" + std::to_string(e + 1)}});
      s.Insert("NM_ENTID", {{"COD_EMPR", c.Code},
                            {"TIP_ENTI", "ARP"},
                            {"COD_ENTI", e + 11},
                            {"COD_SUCU", 0},
                            {"NOM_ENTI", arp[e]},
                            {"NIT_ENTI", "81000000" + std::to_string(e + 1)}});
    }
    s.Insert("NM_COIPS",
             {{"COD_EMPR", c.Code}, {"COD_COIP", "IPS001"}, {"NOM_COIP", "Clínica Central"}});
    s.Insert("NM_COIPS",
             {{"COD_EMPR", c.Code}, {"COD_COIP", "IPS002"}, {"NOM_COIP", "Hospital del Norte"}});
    struct TDiag {
      const char* Code;
      const char* Name;
      const char* Group;
    };
    // The G rows are the disease groups and carry no group themselves; the diagnoses after them
    // name one. The links are repeated in groupOf of SeedIncapacities, so a new diagnosis used by
    // an incapacity has to be added there as well.
    const TDiag diags[] = {
        {"G01", "Enfermedades infecciosas intestinales", nullptr},
        {"G02", "Enfermedades respiratorias", nullptr},
        {"G03", "Enfermedades osteomusculares", nullptr},
        {"G04", "Traumatismos", nullptr},
        {"G05", "Embarazo y parto", nullptr},
        {"A09", "Diarrea y gastroenteritis de presunto origen infeccioso", "G01"},
        {"J11", "Influenza, virus no identificado", "G02"},
        {"M54", "Dorsalgia", "G03"},
        {"S62", "Fractura a nivel de la muñeca y de la mano", "G04"},
        {"O80", "Parto único espontáneo", "G05"},
    };
    for (const TDiag& d : diags) {
      s.Insert("SO_CODIA", {{"COD_EMPR", c.Code},
                            {"COD_DIAG", d.Code},
                            {"NOM_DIAG", d.Name},
                            {"GRU_ENFE", d.Group ? Variant(d.Group) : Variant::Null()}});
    }
    s.Insert("NM_CAMOI", {{"COD_EMPR", c.Code},
                          {"COD_CATE", 1},
                          {"NOM_CATE", "Radicación ante la entidad"},
                          {"LEE_INCA", "N"}});
    s.Insert("NM_DCAES",
             {{"COD_EMPR", c.Code}, {"COD_CATE", 1}, {"COD_ESTA", 1}, {"NOM_ESTA", "Radicado"}});

    // Calendars: type 1 (normal, "CN") and 2 (vacations, "CV"); weekends are not working days.
    std::vector<std::vector<Variant>> days;
    // Both end dates are included, and adding 1 to a TDateTime moves one day. Two years of 365
    // days with two types make 1460 rows per company, which InsertMany sends as 15 statements, the
    // last with 60 rows.
    for (TDateTime d = EncodeDate(2025, 1, 1); d <= EncodeDate(2026, 12, 31); d += 1) {
      // DayOfWeek counts from Sunday as 1 to Saturday as 7. Only the weekday decides, so 1 January
      // 2025, a Wednesday, is stored as "S".
      int dow = DayOfWeek(d);
      bool working = dow != 1 && dow != 7;
      for (int type = 1; type <= 2; ++type) {
        days.push_back(
            {c.Code, type, type == 1 ? "CN" : "CV", Variant::Date(d), working ? "S" : "N"});
      }
    }
    s.InsertMany("GN_CALEN", {"COD_EMPR", "COD_TIPC", "INI_TIPC", "FEC_CALE", "IND_LABO"}, days);
  }

  // General parameters for every country and company (0), and a few per country.
  struct TParam {
    const char* Code;
    const char* Value;
    int Country;
  };
  // Z0000200 is listed twice, "N" for country 0 and "S" for country 6, so a reader has to take the
  // country into account and not just the code.
  const TParam params[] = {
      {"Z0000008", "N", 0}, {"Z0000032", "1", 0}, {"Z0000070", "S", 0}, {"Z0000114", "0", 0},
      {"Z0000120", "S", 0}, {"Z0000200", "N", 0}, {"Z0000224", "S", 0}, {"Z0000241", "S", 0},
      {"Z0000287", "N", 0}, {"Z0000357", "S", 0}, {"Z0000419", "0", 0}, {"Z0000200", "S", 6},
  };
  for (const TParam& p : params) {
    s.Insert("GN_DIGIF", {{"COD_VARI", p.Code},
                          {"PAI_VARI", p.Country},
                          {"EMP_VARI", 0},
                          {"VAL_VARI", p.Value},
                          {"TIP_DATO", "C"}});
  }
  // Kept out of the table above because its value, the administrator's user name, is known only at
  // run time.
  s.Insert("GN_DIGIF", {{"COD_VARI", "Z0000210"},
                        {"PAI_VARI", 0},
                        {"EMP_VARI", 0},
                        {"VAL_VARI", admin},
                        {"TIP_DATO", "C"}});
  // The schema name comes from CreateDemoDatabase: "main" on SQLite, the connection's current
  // schema on PostgreSQL.
  s.Insert("GN_PSEGU", {{"COD_PSEG", 1}, {"PER_MOUS", "N"}, {"NOM_SQUE", schemaName}});
  s.Insert("GN_MODUL", {{"COD_MODU", "NM"}, {"NOM_MODU", "Nómina"}, {"INS_MODU", "N"}});
  // Help pages of the programs whose labels the incapacity screen links (ZNmPares has none).
  for (const char* program : {"ZNmEntid", "ZNmPainc", "ZNmDiasn", "ZNmNoved", "ZNmAutol",
                              "ZSoEpact", "ZBiEmple", "ZNmContr"}) {
    // For ZNmEntid the path is "ayuda/ZNmEntid.html". The mixed case of the code does no harm,
    // since BuscarPathProgramaArreglo compares upper-cased codes; a program without a row here
    // gets an empty path from it.
    s.Insert("GN_AYUDA", {{"COD_PROG", program},
                          {"PAT_AYUD", std::string("ayuda/") + program + ".html"}});
  }

  // Users: the administrator sees every concept; CONSULTA only those granted in NM_UCONC and
  // has no password (it cannot log in until one is set).
  s.Insert("GN_USUAR", {{"COD_USUA", admin},
                        {"NOM_USUA", "Administrador"},
                        {"TIP_USUA", "D"},
                        {"COD_EMPL", Variant::Null()},
                        {"COD_EMPR", 1},
                        {"IND_ACTI", "A"}});
  // Linked to employee 1004 of company 1, whom SeedEmployees inserts afterwards. The type "U",
  // against the administrator's "D", is what BuscarPathProgramaArreglo hands back for this user.
  s.Insert("GN_USUAR", {{"COD_USUA", "CONSULTA"},
                        {"NOM_USUA", "Usuario de consulta"},
                        {"TIP_USUA", "U"},
                        {"COD_EMPL", 1004},
                        {"COD_EMPR", 1},
                        {"IND_ACTI", "A"}});
  for (const char* user : {admin.c_str(), "CONSULTA"}) {
    // One side is a std::string, so this compares the text and not the pointers. Both users may
    // consult; only the administrator may insert, modify and delete.
    bool full = user == admin;
    s.Insert("GN_PERMI", {{"COD_PROG", "ZNMINCAP"},
                          {"COD_USUA", user},
                          {"PER_CONS", "S"},
                          {"PER_INSE", full ? "S" : "N"},
                          {"PER_MODI", full ? "S" : "N"},
                          {"PER_BORR", full ? "S" : "N"}});
  }
}

// Writes each employee with a contract, the current affiliations and their history, then the
// special cases: extra contracts, a work accident and a recovery claim. The group, cost centre,
// area and entity codes used here are those SeedCompanies inserted.
void SeedEmployees(TSeeder& s, const std::string& admin) {
  for (const TEmployee& e : kEmployees) {
    // The birth month is derived from the code and stays within 1 to 12: 1001 % 12 is 5, so month
    // 6 and the date 15 June 1985. The fixed day 15 exists in every month.
    s.Insert("BI_EMPLE", {{"COD_EMPR", e.Company},
                          {"COD_EMPL", e.Code},
                          {"NOM_EMPL", e.Names},
                          {"APE_EMPL", e.Surnames},
                          {"COD_INTE", e.Internal},
                          {"TIP_DOCU", "CC"},
                          {"FEC_NACI", D(1985, 1 + static_cast<int>(e.Code) % 12, 15)},
                          {"SEX_EMPL", static_cast<int>(e.Code) % 2 ? "M" : "F"},
                          {"EMA_EMPL", std::string(e.Internal) + "@empresa.example"},
                          {"IND_ACTI", "A"}});
    // Employee 1004 is the one apprentice: a fixed-term contract with an expiry date, TIP_CNFJ "A"
    // and PEN_TIPO 12. The others have open-ended contracts and a null expiry. Comparing the
    // double with == is exact for whole numbers of this size.
    bool apprentice = e.Code == 1004;
    s.Insert("NM_CONTR", {{"COD_EMPR", e.Company},
                          {"COD_EMPL", e.Code},
                          {"NRO_CONT", e.Contract},
                          {"TIP_CONT", apprentice ? "F" : "I"},
                          {"FEC_CONT", D(2020, 3, 1)},
                          {"FEC_INGR", D(2020, 3, 1)},
                          {"FEC_VENC", apprentice ? D(2026, 2, 28) : Variant::Null()},
                          {"IND_ACTI", "A"},
                          {"COD_GPRO", e.Group},
                          {"COD_CCOS", e.Group == 1 ? 10 : 20},
                          {"COD_AREA", e.Group},
                          {"COD_TNOM", 1},
                          {"COD_FREP", 800000001.0},
                          {"SUE_BASI", e.Salary},
                          {"CON_FIJ1", 1},
                          {"TIP_CNFJ", apprentice ? "A" : "N"},
                          {"PEN_TIPO", apprentice ? 12 : 1},
                          {"TIP_REMU", "F"},
                          {"OBS_ERVA", "Contrato inicial"}});
    for (const char* type : {"EPS", "ARP"}) {
      bool eps = std::string(type) == "EPS";
      // Employee 1001 moved from the first to the second health entity in 2024.
      int entity = eps ? (e.Code == 1001 ? 2 : 1) : 11;
      s.Insert("NM_CUENT", {{"COD_EMPR", e.Company},
                            {"COD_EMPL", e.Code},
                            {"NRO_CONT", e.Contract},
                            {"TIP_ENTI", type},
                            {"COD_ENTI", entity},
                            {"FEC_AFIL", D(2020, 3, 1)}});
      // The opening history row holds the entity at hiring, so it is 1 for health even for
      // employee 1001, whose current one is 2. ANT_ENTI is null because nothing came before.
      s.Insert("NM_HCUEN", {{"COD_EMPR", e.Company},
                            {"COD_EMPL", e.Code},
                            {"NRO_CONT", e.Contract},
                            {"TIP_ENTI", type},
                            {"FEC_MOVI", D(2020, 3, 1)},
                            {"COD_ENTI", eps ? 1 : 11},
                            {"ANT_ENTI", Variant::Null()},
                            {"FEC_INIC", D(2020, 3, 1)},
                            {"IND_CAMB", "N"}});
    }
    if (e.Code == 1001) {
      // Second step of the history: ANT_ENTI 1 continues the opening row and COD_ENTI 2 matches
      // NM_CUENT. Both dates lie in 2024, before the first incapacity of 2025, which is why all of
      // this employee's incapacities carry entity 2.
      s.Insert("NM_HCUEN", {{"COD_EMPR", 1},
                            {"COD_EMPL", 1001.0},
                            {"NRO_CONT", "C-1001"},
                            {"TIP_ENTI", "EPS"},
                            {"FEC_MOVI", D(2024, 7, 1)},
                            {"COD_ENTI", 2},
                            {"ANT_ENTI", 1},
                            {"FEC_INIC", D(2024, 8, 1)},
                            {"IND_CAMB", "T"}});
    }
  }
  // A second, closed contract of employee 1002.
  s.Insert("NM_CONTR", {{"COD_EMPR", 1},
                        {"COD_EMPL", 1002.0},
                        {"NRO_CONT", "C-0902"},
                        {"TIP_CONT", "F"},
                        {"FEC_CONT", D(2018, 1, 15)},
                        {"FEC_INGR", D(2018, 1, 15)},
                        {"FEC_VENC", D(2019, 12, 31)},
                        {"FEC_RETI", D(2019, 12, 31)},
                        {"IND_ACTI", "I"},
                        {"COD_GPRO", 2},
                        {"COD_CCOS", 20},
                        {"COD_AREA", 2},
                        {"SUE_BASI", 1200000.0},
                        {"TIP_CNFJ", "N"},
                        {"PEN_TIPO", 1}});
  // Employee 1008 holds two active contracts: a second, part-time one since 2023.
  s.Insert("NM_CONTR", {{"COD_EMPR", 1},
                        {"COD_EMPL", 1008.0},
                        {"NRO_CONT", "C-1108"},
                        {"TIP_CONT", "I"},
                        {"FEC_CONT", D(2023, 2, 1)},
                        {"FEC_INGR", D(2023, 2, 1)},
                        {"IND_ACTI", "A"},
                        {"COD_GPRO", 1},
                        {"COD_CCOS", 10},
                        {"COD_AREA", 1},
                        {"COD_TNOM", 1},
                        {"SUE_BASI", 1100000.0},
                        {"CON_FIJ1", 1},
                        {"TIP_CNFJ", "N"},
                        {"PEN_TIPO", 1},
                        {"TIP_REMU", "F"}});

  // A work accident of employee 1002 with its report.
  s.Insert("SO_INARP", {{"COD_EMPR", 1},
                        {"RMT_ACCI", 1},
                        {"NUM_RESO", "AT-2025-001"},
                        {"COD_EMPL", 1002.0},
                        {"FEC_ACCI", D(2025, 3, 10)}});
  // RMT_ACCI 1 ties this report to the accident above. That accident's NUM_RESO, "AT-2025-001",
  // and its date, 10 March 2025, reappear in the "ATR" incapacity of employee 1002, so the three
  // rows must change together.
  s.Insert("SO_EPACT", {{"COD_EMPR", 1},
                        {"RMT_ACCI", 1},
                        {"COD_EMPL", 1002.0},
                        {"NRO_CONT", "C-1002"},
                        {"NUM_FORM", "F-1001"},
                        {"FEC_ATEP", D(2025, 3, 10)},
                        {"EST_REGI", "A"}});
  // An open recovery claim of employee 1001.
  s.Insert("NM_RECIN", {{"ACT_USUA", admin},
                        {"ACT_HORA", D(2025, 7, 15)},
                        {"ACT_ESTA", "A"},
                        {"COD_EMPR", 1},
                        {"RMT_RECI", 1},
                        {"COD_EMPL", 1001.0},
                        {"NRO_CONT", "C-1001"},
                        {"COD_EMRE", 1003.0},
                        {"NUM_DIAS", 0},
                        {"FEC_INIC", D(2025, 6, 2)},
                        {"FEC_FINA", D(2025, 7, 11)},
                        {"FEC_NOTI", D(2025, 7, 15)},
                        {"INC_ASOC", "N"},
                        {"CUM_PAPE", "N"},
                        {"CUM_RELE", "N"}});
}

// Payroll accumulations of two employees of company 1, month by month from January 2025 to
// December 2026: the salary, and overtime in some months (the liquidation base reads them).
// Employee 1002 has none: the base of his incapacities comes from his contract's salary.
void SeedAccumulations(TSeeder& s) {
  // An employee whose months are filled in; Salary is the monthly amount.
  struct TAcc {
    double Employee;
    const char* Contract;
    double Salary;
  };
  // The salaries repeat those of kEmployees, and divided by 30 they give the daily bases in
  // SeedIncapacities: 3500000 / 30 is 116666.67 and 4200000 / 30 is 140000.
  const TAcc accs[] = {{1001, "C-1001", 3500000}, {1003, "C-1003", 4200000}};
  // Runs on across both employees so that RMT_ACUM stays unique within company 1. Each takes 24
  // salary rows and 6 overtime rows: 1 to 30 for employee 1001, 31 to 60 for 1003.
  int seq = 0;
  for (const TAcc& a : accs) {
    for (int year = 2025; year <= 2026; ++year) {
      for (int month = 1; month <= 12; ++month) {
        // Day 28 exists in every month, so February needs no special case.
        s.Insert("NM_ACUMU", {{"COD_EMPR", 1},
                              {"RMT_ACUM", ++seq},
                              {"COD_EMPL", a.Employee},
                              {"NRO_CONT", a.Contract},
                              {"COD_CONC", 1},
                              {"FEC_ACUM", D(year, month, 28)},
                              {"CAN_ACUM", 30.0},
                              {"VAL_ACUM", a.Salary}});
        // True for April, August and December, which makes three overtime rows a year.
        if (month % 4 == 0) {
          s.Insert("NM_ACUMU", {{"COD_EMPR", 1},
                                {"RMT_ACUM", ++seq},
                                {"COD_EMPL", a.Employee},
                                {"NRO_CONT", a.Contract},
                                {"COD_CONC", 5},
                                {"FEC_ACUM", D(year, month, 28)},
                                {"CAN_ACUM", 10.0},
                                {"VAL_ACUM", 360000.0}});
        }
      }
    }
  }
}

// Turns a compact table into full NM_INCAP rows, deriving end date, filing data, value and disease
// group from a few fields. It needs the order of kCompanies, and its concepts, entities and
// contracts are those the earlier steps inserted.
void SeedIncapacities(TSeeder& s, const std::string& admin) {
  struct TInc {
    int Company;
    // Counts from 1 again in each company, so only the company and this number together identify a
    // row.
    int Seq;
    double Employee;
    const char* Contract;
    int Concept;
    const char* Type;
    const char* Number;
    const char* Extends;  // number of the extended incapacity, or nullptr
    TDateTime From;
    int Days;
    // Days of the whole chain up to and including this row: 10, then 10 + 15 = 25, then 40.
    // Without an extension it equals Days.
    int TotalDays;
    // The affiliation matching the type: risk entity 11 for "ATR" and "EPR", the employee's health
    // entity for the rest.
    int Entity;
    const char* Diagnosis;
    // The monthly salary of the contract divided by 30, for example 1800000 / 30 = 60000 for
    // employee 1002.
    double DailyBase;
  };
  // In a chain each row starts the day after the one it extends ends: 10 days from 2 June end on
  // 11 June, and INC-0003 starts on the 12th. The chain ends on 11 July, so it covers exactly the
  // dates of the recovery claim that SeedEmployees inserts.
  const TInc rows[] = {
      {1, 1, 1001, "C-1001", 101, "IGE", "INC-0001", nullptr, EncodeDate(2025, 2, 3), 3, 3, 2,
       "J11", 116666.67},
      // An extension chain: INC-0002, extended by INC-0003, extended by INC-0004.
      {1, 2, 1001, "C-1001", 101, "IGE", "INC-0002", nullptr, EncodeDate(2025, 6, 2), 10, 10, 2,
       "M54", 116666.67},
      {1, 3, 1001, "C-1001", 101, "IGE", "INC-0003", "INC-0002", EncodeDate(2025, 6, 12), 15, 25, 2,
       "M54", 116666.67},
      {1, 4, 1001, "C-1001", 101, "IGE", "INC-0004", "INC-0003", EncodeDate(2025, 6, 27), 15, 40, 2,
       "M54", 116666.67},
      {1, 5, 1002, "C-1002", 105, "ATR", "AT-2025-001", nullptr, EncodeDate(2025, 3, 10), 10, 10,
       11, "S62", 60000},
      {1, 6, 1003, "C-1003", 103, "LMA", "LM-2025-001", nullptr, EncodeDate(2025, 4, 1), 126, 126,
       1, "O80", 140000},
      {1, 7, 1004, "C-1004", 102, "IGH", "INC-0007", nullptr, EncodeDate(2025, 9, 8), 5, 5, 1,
       "A09", 43333.33},
      {2, 1, 2001, "C-2001", 101, "IGE", "EC-0001", nullptr, EncodeDate(2025, 5, 5), 4, 4, 1, "J11",
       30},
      {2, 2, 2002, "C-2002", 102, "IGH", "EC-0002", nullptr, EncodeDate(2025, 8, 18), 7, 7, 1,
       "A09", 25},
      {3, 1, 3001, "C-3001", 101, "IGE", "MX-0001", nullptr, EncodeDate(2025, 4, 22), 3, 3, 1,
       "J11", 600},
      {3, 2, 3002, "C-3002", 106, "EPR", "MX-0002", nullptr, EncodeDate(2025, 10, 6), 20, 20, 11,
       "M54", 500},
      {4, 1, 4001, "C-4001", 101, "IGE", "PE-0001", nullptr, EncodeDate(2025, 3, 17), 6, 6, 1,
       "J11", 83.33},
      {4, 2, 4002, "C-4002", 105, "ATR", "PE-0002", nullptr, EncodeDate(2025, 11, 3), 12, 12, 11,
       "S62", 60},
  };
  // The disease group of each diagnosis, as the diagnosis rule stores it with the code.
  auto groupOf = [](const std::string& diagnosis) -> Variant {
    // Must agree with the GRU_ENFE values of SO_CODIA; a diagnosis missing here is stored with a
    // null group.
    static const char* const groups[][2] = {{"A09", "G01"}, {"J11", "G02"}, {"M54", "G03"},
                                            {"S62", "G04"}, {"O80", "G05"}};
    for (const auto& g : groups)
      if (diagnosis == g[0]) return Variant(g[1]);
    return Variant::Null();
  };
  for (const TInc& r : rows) {
    // Relies on company codes being the array position plus one.
    int country = kCompanies[r.Company - 1].Country;
    // The liquidation base is daily; the value pays the days at the type's rate.
    double base = r.DailyBase;
    // General and hospital incapacities pay two thirds, the other types the full base. INC-0001
    // gives 116666.67 * 3 * 2 / 3 = 233333.34, and the accident of employee 1002 gives 60000 * 10
    // = 600000.
    double value = std::string(r.Type) == "IGE" || std::string(r.Type) == "IGH"
                       ? base * r.Days * 2.0 / 3.0
                       : base * r.Days;
    // The last day is From + Days - 1 because the first day counts: INC-0002 runs from 2 to 11
    // June. It is filed on From + Days + 2, 14 June, and the audit time is 09:30 that same day.
    // The filing number is company * 100 + sequence, here "R-102", which stays unique while a
    // company has fewer than 100 rows. IND_PRGA and NUM_INPR both follow from Extends, so the flag
    // and the extended number cannot disagree.
    TRow row = {
        {"COD_EMPR", r.Company},
        {"RMT_INCA", r.Seq},
        {"COD_EMPL", r.Employee},
        {"NRO_CONT", r.Contract},
        {"COD_CONC", r.Concept},
        {"IND_PRGA", r.Extends ? "S" : "N"},
        {"IND_PAGO", country == 2 ? "N" : "S"},
        {"NUM_RESO", r.Number},
        {"NUM_INPR", r.Extends ? Variant(r.Extends) : Variant::Null()},
        {"NUM_DIAS", static_cast<double>(r.Days)},
        {"NUM_DIAT", static_cast<double>(r.TotalDays)},
        {"TIP_INCA", r.Type},
        {"FEC_DESD", Variant::Date(r.From)},
        {"FEC_HAST", Variant::Date(r.From + r.Days - 1)},
        {"BAS_LIQU", base},
        {"VAL_INCA", value},
        {"COD_ENTI", r.Entity},
        {"FEC_INIC", Variant::Date(r.From)},
        {"FEC_RADI", Variant::Date(r.From + r.Days + 2)},
        {"NUM_RADI", "R-" + std::to_string(r.Company * 100 + r.Seq)},
        {"DES_DI31", "N"},
        {"LIQ_100P", "N"},
        {"OBS_ERVA", std::string("REG. INCAP ") + r.Number},
        {"ACT_USUA", admin},
        {"ACT_HORA", Variant::Date(r.From + r.Days + 2 + EncodeTime(9, 30, 0))},
        {"ACT_ESTA", "A"},
        {"COD_DIAR", r.Diagnosis},
        {"GRU_ENFE", groupOf(r.Diagnosis)},
        {"IND_IREC", "N"},
        {"SUS_PATR", "N"},
        {"COD_COIP", "IPS001"},
        {"EST_INCA", "A"},
        {"DIA_ATRA", 0.0},
        {"VAL_ATRA", 0.0},
        {"IND_CORR", "N"},
        {"CAM_GRUE", "N"},
        {"TRA_CRIP", "N"},
        {"REQ_HOSP", std::string(r.Type) == "IGH" ? "S" : "N"},
    };
    // These columns are filled for country 6 only; in the other countries they are absent from the
    // INSERT. PE-0002, an "ATR", gets "AT" and PE-0001 gets "EC".
    if (country == 6) {
      row.push_back({"CON_TING", std::string(r.Type) == "ATR" ? "AT" : "EC"});
      row.push_back({"TIP_AMED", "C"});
      row.push_back({"ENT_PART", "N"});
      row.push_back({"FEC_EMID", Variant::Date(r.From)});
      row.push_back({"COL_MEPE", "CMP-045123"});
    }
    if (country == 1) row.push_back({"RET_HUSS", "RT-778812"});
    s.Insert("NM_INCAP", row);
  }
}

bool FileExists(const std::string& path) {
  struct stat st;
  // True for a directory too; a failure of stat for whatever reason counts as not existing.
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// Settles the administrator's password, then creates the database. The environment variable wins
// over the password file, and a password is generated only when neither gives one. With an
// existing database and a password supplied, Created is false and the password is returned without
// being checked here.
TDemoLogin PrepareDemoDatabase(const std::string& Protocol, const std::string& Target,
                               const std::string& User) {
  TDemoLogin login;
  login.User = User;
  bool sqlite = SameText(Protocol, "sqlite");
  // For SQLite the file sits beside the database, "demo.db.password" for "demo.db". For PostgreSQL
  // the target is a connection string and cannot serve as a path, so a fixed name in the working
  // directory is used.
  login.PasswordFile = sqlite ? Target + ".password" : std::string("zn-demo-pg.password");
  const char* env = std::getenv("ZN_DEMO_PASSWORD");
  if (env && *env) {
    login.Password = env;
  } else if (FileExists(login.PasswordFile)) {
    std::ifstream in(login.PasswordFile);
    // Only the first line counts, and blanks around it are trimmed. If nothing is left, the
    // password is treated as not given.
    std::getline(in, login.Password);
    login.Password = Trim(login.Password);
  }
  if (login.Password.empty()) {
    // A newly generated password could not match one already stored, so an existing SQLite file
    // stops here. For PostgreSQL that is only known after connecting, and the check after
    // CreateDemoDatabase covers it.
    if (sqlite && FileExists(Target))
      throw EDatabaseError("La base de datos " + Target +
                           " ya existe: indique la contraseña en ZN_DEMO_PASSWORD o en " +
                           login.PasswordFile);
    login.Password = GenerateSecret(20);
    login.Generated = true;
  }
  if (login.Generated) {
    // Written before the database, so that a password is never lost; never over a file.
    std::FILE* f = std::fopen(login.PasswordFile.c_str(), "wx");
    // Mode "x" makes fopen fail when the file already exists, so this also stops the run when a
    // password file is present but blank.
    if (f == nullptr)
      throw EDatabaseError("No se pudo crear el archivo de la contraseña " + login.PasswordFile);
    ::chmod(login.PasswordFile.c_str(), 0600);
    std::fprintf(f, "%s\n", login.Password.c_str());
    std::fclose(f);
  }
  // If this throws, a generated password file stays in place and the next run reads the same
  // password from it.
  login.Created = CreateDemoDatabase(Protocol, Target, User, login.Password);
  // The database already held companies, so the new password was never stored. The file is
  // removed, or the next run would read it and take it for the right one.
  if (login.Generated && !login.Created) {
    std::remove(login.PasswordFile.c_str());
    throw EDatabaseError("La base de datos ya tenía datos: la contraseña generada no le sirve");
  }
  return login;
}

// Opens the database, creates the schema and seeds it when it holds no company yet. Returns true
// when the data was written and false when it was already there; in that case AdminPassword is
// ignored and the stored one stays.
bool CreateDemoDatabase(const std::string& Protocol, const std::string& Target,
                        const std::string& AdminUser, const std::string& AdminPassword) {
  // The arguments are checked before anything is opened, because opening a SQLite target creates
  // the file when it is missing.
  if (Trim(AdminUser).empty() || AdminUser.size() > 8)
    throw EDatabaseError("El usuario administrador debe tener entre 1 y 8 caracteres");
  if (AdminPassword.empty()) throw EDatabaseError("La contraseña del administrador es obligatoria");
  std::unique_ptr<TDatabase> db;
  if (SameText(Protocol, "sqlite")) {
    db = OpenSqliteDatabase(Target);
  } else if (SameText(Protocol, "postgres") || SameText(Protocol, "postgresql")) {
    db = OpenPostgresDatabase(Target);
  } else {
    throw EDatabaseError("Protocolo de base de datos desconocido: '" + Protocol + "'");
  }
  // Has to come before the count, which needs GN_EMPRE to exist, and it runs on every call, also
  // for a database that is already filled.
  CreateSchema(*db);
  TDbResult n = db->Query("SELECT COUNT(*) FROM GN_EMPRE", {});
  // A single company is enough to count as seeded, which keeps a second run from inserting
  // duplicates.
  if (!n.Rows.empty() && n.Rows[0][0].AsInt64() > 0) return false;

  std::string schemaName = "main";
  if (db->DriverName() == "PostgreSQL") {
    schemaName = db->Query("SELECT CURRENT_SCHEMA()", {}).Rows.at(0).at(0).AsString();
  }
  // Everything from here to Commit is one unit. If a step throws, the destructor rolls back,
  // GN_EMPRE stays empty and a later run can seed again from the start.
  TTransaction tx(*db);
  TSeeder s(*db);
  SeedCompanies(s, AdminUser, schemaName);
  SeedEmployees(s, AdminUser);
  SeedIncapacities(s, AdminUser);
  SeedAccumulations(s);
  // Finds the transaction already open and therefore does not commit by itself, so the password is
  // stored together with the data or not at all.
  SetUserPassword(*db, AdminUser, AdminPassword);
  tx.Commit();
  return true;
}

}  // namespace zn::appserver
