// The layouts of the two reports of the incapacity list. Sizes and positions in millimetres.
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "rtl/sys_utils.h"
#include "screens/dtm_reporte.h"

namespace zn {

namespace {

constexpr const char* kFiltTitulo = "Filtros de información QBE";

// Adds a memo with wrapping off and returns it by reference, so a caller can still change what the
// parameters do not cover, such as frame, wrapping or vertical alignment. Later handlers keep such
// references, so the memo must stay in its band for as long as the report can be prepared.
TReportMemo& Texto(TReportBand& band, const char* name, double left, double top, double width,
                   double height, std::string text, bool bold = false,
                   THAlign align = THAlign::haLeft, double size = 8) {
  TReportMemo& m = band.AddMemo(name, left, top, width, height, std::move(text));
  m.Font.Bold = bold;
  m.Font.Size = size;
  m.HAlign = align;
  m.WordWrap = false;
  return m;
}

// Binds the memo to a field through DataSetName and DataField instead of through a bracketed
// expression. OcultarCamposProtegidos searches by DataField, so a protected column has to be built
// this way to be found; one that names its field only in the text would stay visible. The top is
// fixed at 0 and the font keeps the memo's defaults.
TReportMemo& Campo(TReportBand& band, const char* name, const char* dataSet, const char* field,
                   double left, double width, double height, THAlign align = THAlign::haLeft) {
  TReportMemo& m = band.AddMemo(name, left, 0, width, height);
  m.DataSetName = dataSet;
  m.DataField = field;
  m.HAlign = align;
  m.WordWrap = false;
  return m;
}

// Logo, company name and tax number, the report's titles, and page, date and time at the right.
void Encabezado(TReportPage& page, const char* titulo1, const char* titulo2) {
  // The usable width depends on the margins, so a layout must set paper and margins before calling
  // this. It is 279.4 - 5 - 5 = 269.4 for the standard report, which puts the page number at
  // 229.4, and 215.9 - 10 - 10 = 195.9 for the correction report.
  const double width = page.PaperWidth - page.LeftMargin - page.RightMargin;
  TReportBand& header = page.AddBand(TBandType::btPageHeader, "PageHeader1", 24);
  TReportPicture& logo = header.AddPicture("Picture1", 0, 0, 30, 20);
  logo.DataSetName = "QryGnEmpre";
  logo.DataField = "BMP_REPO";
  logo.Center = true;
  Texto(header, "MemNomEmpr", 34, 0, 150, 5, "[QryGnEmpre.\"NOM_EMPR\"]", true, THAlign::haLeft,
        10);
  Texto(header, "MemNitEmpr", 34, 5.5, 150, 4.5, "NIT: [QryGnEmpre.\"NIT_EMPR\"]");
  Texto(header, "MemTitulo1", 34, 10, 150, 4.5, titulo1, true);
  Texto(header, "MemTitulo2", 34, 14.5, 150, 4.5, titulo2, true);
  Texto(header, "MemPagina", width - 40, 0, 40, 4, "Página: [PAGE#]", true, THAlign::haLeft, 7);
  Texto(header, "MemFecha", width - 40, 4, 40, 4, "Fecha: [DATE]", true, THAlign::haLeft, 7);
  Texto(header, "MemHora", width - 40, 8, 40, 4, "Hora: [TIME]", true, THAlign::haLeft, 7);
}

// The filter section of the summary: hidden with its heading when the description is blank.
void SeccionFiltro(TReport& r, TReportBand& summary, double top) {
  // Takes the report's first page, so AddPage must have run already; front() on an empty list is
  // undefined.
  TReportPage& page = *r.Pages().front();
  const double pageWidth = page.PaperWidth - page.LeftMargin - page.RightMargin;
  TReportMemo& titulo = Texto(summary, "MemFiltTitulo", 0, top, 100, 5.5, kFiltTitulo, true,
                              THAlign::haLeft, 10);
  TReportMemo& filtro = summary.AddMemo("MemFiltQBE", 0, top + 6, pageWidth, 5, "[gStFiltQBE]");
  filtro.StretchToText = true;
  filtro.WordWrap = true;
  filtro.Frame.All();
  // Collapsing to top removes just the filter part and keeps what the band prints above it. In the
  // standard report the height goes from 20 to 7, which still holds the record count line (1 to
  // 5.5); in the correction report it goes from 14 to 1.
  const double shown = summary.Height, hidden = top;
  // The captured references name objects that belong to the report, not locals of this function,
  // so they remain usable after it returns. The two heights are locals and are therefore captured
  // by value.
  summary.OnBeforePrint = [&r, &titulo, &filtro, &summary, shown, hidden](TReportObject&) {
    // The filter is evaluated at print time because the list's filter can change between runs of
    // the same report object. Both outcomes set all three properties, so a run without a filter
    // does not leave the section hidden for the next run that has one. Trim makes a description of
    // blanks count as none.
    const bool any = !Trim(VarToStr(r.Calc("gStFiltQBE"))).empty();
    titulo.Visible = any;
    filtro.Visible = any;
    summary.Height = any ? shown : hidden;
  };
}

void PiePagina(TReportPage& page) {
  const double width = page.PaperWidth - page.LeftMargin - page.RightMargin;
  TReportBand& footer = page.AddBand(TBandType::btPageFooter, "PageFooter1", 5);
  footer.AddLine("LinPie", 0, 0, width, 0);
  // The bracketed names here and in MemNomProg are report variables, answered by
  // frxRptNmIncapGetValue while the report is prepared.
  Texto(footer, "MemUsuario", 0, 0.5, 50, 4, "Usuario: [gStCodUsua]");
  Texto(footer, "MemZolvex", width * 0.35, 0.5, 45, 4, "Zolvex by Quenmar");
  TReportMemo& halvory = Texto(footer, "MemHalvory", width * 0.55, 0.5, 30, 4, "Halvory");
  halvory.Font.Italic = true;
  Texto(footer, "MemNomProg", width - 70, 0.5, 70, 4, "Zolvex: [gStNomProg]", false,
        THAlign::haRight);
}

// The word of an incapacity type in the standard report ("" for any other type).
const char* PalabraTipo(const std::string& tipInca) {
  // Codes are compared exactly, so "lma" gives the empty word. The results are string literals, so
  // the returned pointer never dangles.
  if (tipInca == "LMA") return "MATERNIDAD";
  if (tipInca == "ATR") return "ACCIDENTE";
  if (tipInca == "EPR") return "LABORAL";
  if (tipInca == "IGE") return "GENERAL";
  if (tipInca == "IGH") return "HOSPITALARIA";
  return "";
}

}  // namespace

// Runs once, from the constructor, before a data set is attached. The bands and memos only name
// their data as "FDBNmConce" and "QryGnEmpre"; these names must match the ones EnlazarDatos
// registers later.
void TDtmReporte::CrearReporteEstandar(TReport& r) {
  r.Name = "frxRptNmIncap";
  r.Title = "Reporte de Incapacidades x Empleado";
  r.Author = "ZNmIncap";
  r.Subject = "Reporte de Incapacidades x Empleado";
  TReportPage& page = r.AddPage("Page1");
  // Letter paper lying on its side, which gives the thirteen detail columns their room.
  page.PaperWidth = 279.4;
  page.PaperHeight = 215.9;
  page.SetMargins(5);
  const double width = page.PaperWidth - page.LeftMargin - page.RightMargin;

  Encabezado(page, "NÓMINA - REPORTES", "Reporte de Incapacidades x Empleado");

  // Detail columns: left edge and width.
  struct TCol {
    double Left, Width;
  };
  // Each left edge is the previous left plus its width, for example dias 58 + 12 = 70 for base.
  // The last column ends at 252 + 16 = 268, inside the usable 269.4. Headings, data cells and the
  // total all read these values, so widening one column means moving every column after it and
  // checking that end.
  const TCol fDesd{0, 20}, fHast{20, 20}, fInic{40, 18}, dias{58, 12}, base{70, 26},
      valor{96, 26}, tipo{122, 26}, pago{148, 14}, reso{162, 24}, radi{186, 20}, fRadi{206, 22},
      diag{228, 24}, sust{252, 16};

  TReportBand& columns = page.AddBand(TBandType::btColumnHeader, "ColumnHeader1", 11);
  columns.AddLine("LinColArriba", 0, 0, width, 0);
  columns.AddLine("LinColAbajo", 0, 11, width, 0);
  Texto(columns, "MemHIdent", 0, 0.5, 40, 4, "IDENTIFICACION", true);
  Texto(columns, "MemHNombre", 42, 0.5, 28, 4, "NOMBRES Y APELLIDOS", true, THAlign::haLeft, 6.5);
  Texto(columns, "MemHDesd", fDesd.Left, 5.5, fDesd.Width, 4, "FECHA DESDE", true, THAlign::haLeft, 7);
  Texto(columns, "MemHHast", fHast.Left, 5.5, fHast.Width, 4, "FECHA HASTA", true, THAlign::haLeft, 7);
  Texto(columns, "MemHInic", fInic.Left, 5.5, fInic.Width, 4, "INICIO", true, THAlign::haLeft, 7);
  Texto(columns, "MemHDias", dias.Left, 5.5, dias.Width, 4, "DIAS", true, THAlign::haLeft, 7);
  // Wrapping is turned back on for the two-line headings, since Texto turns it off. Starting at 3
  // with a height of 8, they end at 11, exactly on the band's lower line.
  auto dosLineas = [&](const char* name, const TCol& c, const char* text) {
    TReportMemo& m = Texto(columns, name, c.Left, 3, c.Width, 8, text, true, THAlign::haCenter);
    m.WordWrap = true;
  };
  dosLineas("MemHBase", base, "BASE\nLIQUIDACION");
  dosLineas("MemHValor", valor, "VALOR\nINCAPACIDAD");
  dosLineas("MemHTipo", tipo, "TIPO\nINCAPACIDAD");
  dosLineas("MemHPago", pago, "AFECTA\nPAGOS");
  dosLineas("MemHReso", reso, "NRO.\nINCAPACIDAD");
  dosLineas("MemHRadi", radi, "NRO.\nRADICACION");
  dosLineas("MemHFRadi", fRadi, "FECHA\nRADICACION");
  dosLineas("MemHDiag", diag, "CODIGO\nDIAGNOSTICO");
  dosLineas("MemHSust", sust, "SUST.\nPATR.");

  // One group per run of equal employee codes, in the list's order.
  TReportBand& group = page.AddBand(TBandType::btGroupHeader, "GroupHeader1", 6);
  // The group breaks whenever the code changes from one row to the next. Rows with codes 10, 10,
  // 20, 10 print three groups and two separate totals for employee 10, so a single total per
  // employee needs a list ordered by cod_empl.
  group.Condition = "FDBNmConce.\"cod_empl\"";
  // The box is 160 wide so that it ends with the name memo, 42 + 118.
  TReportMemo& caja = group.AddMemo("MemGrupoCaja", 0, 0.5, 160, 5);
  caja.Frame.All();
  caja.FillColor = rclBtnFace;
  TReportMemo& ident =
      Texto(group, "MemCodEmpl", 0, 0.5, 40, 5, "[FDBNmConce.\"cod_empl\"]", true,
            THAlign::haCenter);
  ident.VAlign = TVAlign::vaCenter;
  TReportMemo& nombre = Texto(group, "MemNombre", 42, 0.5, 118, 5,
                              "[FDBNmConce.\"DtfNomEmpl\"] [FDBNmConce.\"DtfApeEmpl\"]", true);
  nombre.VAlign = TVAlign::vaCenter;

  TReportBand& data = page.AddBand(TBandType::btMasterData, "MasterData1", 4.5);
  data.DataSetName = "FDBNmConce";
  Campo(data, "MemFecDesd", "FDBNmConce", "fec_desd", fDesd.Left, fDesd.Width, 4.5);
  Campo(data, "MemFecHast", "FDBNmConce", "fec_hast", fHast.Left, fHast.Width, 4.5);
  Campo(data, "MemFecInic", "FDBNmConce", "FEC_INIC", fInic.Left, fInic.Width, 4.5);
  Campo(data, "MemNumDias", "FDBNmConce", "num_dias", dias.Left, dias.Width, 4.5,
        THAlign::haRight);
  Campo(data, "MemBasLiqu", "FDBNmConce", "bas_liqu", base.Left, base.Width, 4.5,
        THAlign::haRight);
  Campo(data, "MemValInca", "FDBNmConce", "val_inca", valor.Left, valor.Width, 4.5,
        THAlign::haRight);
  // Has no DataField, because the cell shows a word and not the stored code; the band's
  // OnBeforePrint fills it. The 2 mm indent is taken off the width too, so the right edge stays at
  // 148, where the next column begins.
  TReportMemo& tipoWord = data.AddMemo("MemTipInca", tipo.Left + 2, 0, tipo.Width - 2, 4.5);
  tipoWord.WordWrap = false;
  Campo(data, "MemIndPago", "FDBNmConce", "ind_pago", pago.Left, pago.Width, 4.5,
        THAlign::haCenter);
  Campo(data, "MemNumReso", "FDBNmConce", "num_reso", reso.Left, reso.Width, 4.5);
  Campo(data, "MemNumRadi", "FDBNmConce", "num_radi", radi.Left, radi.Width, 4.5);
  Campo(data, "MemFecRadi", "FDBNmConce", "fec_radi", fRadi.Left, fRadi.Width, 4.5);
  Campo(data, "MemCodDiar", "FDBNmConce", "COD_DIAR", diag.Left, diag.Width, 4.5);
  TReportMemo& sustWord = data.AddMemo("MemSusPatr", sust.Left, 0, sust.Width, 4.5);
  sustWord.HAlign = THAlign::haCenter;
  sustWord.WordWrap = false;
  // Before each line: the type word and the employer-substitution word.
  data.OnBeforePrint = [&r, &tipoWord, &sustWord](TReportObject&) {
    TDataSet* ds = r.FindDataSet("FDBNmConce");
    if (!ds) return;
    // Cleared first so that, if the data set has no tip_inca field, the cell is blank and does not
    // keep an earlier word.
    tipoWord.Text = "";
    if (TField* f = ds->FindField("tip_inca")) tipoWord.Text = PalabraTipo(f->AsString());
    TField* s = ds->FindField("SUS_PATR");
    // Only an exact "S" prints "Si"; a missing field, an empty value or other text prints "No".
    sustWord.Text = s && s->AsString() == "S" ? "Si" : "No";
  };

  TReportBand& footer = page.AddBand(TBandType::btGroupFooter, "GroupFooter1", 5.5);
  // The label runs from the second column to the end of the third, 40 + 18 - 20 = 38 wide, so its
  // right-aligned text stops at 58, where the day total starts.
  Texto(footer, "MemTotEmpl", fHast.Left, 0.5, fInic.Left + fInic.Width - fHast.Left, 4.5,
        "Total Empleado:", true, THAlign::haRight);
  // Placed in the group footer, the sum covers the days of one employee group, not of the whole
  // report.
  Texto(footer, "MemSumDias", dias.Left, 0.5, dias.Width, 4.5,
        "[SUM(<FDBNmConce.\"num_dias\">)]", true, THAlign::haRight);
  footer.AddLine("LinTotal", dias.Left, 0.3, dias.Width, 0);

  TReportBand& summary = page.AddBand(TBandType::btSummary, "ReportSummary1", 20);
  Texto(summary, "MemNumRegi", 0, 1, 60, 4.5, "Número de Registros de Detalle:", true);
  Texto(summary, "MemLinea", 60, 1, 30, 4.5, "[Line#]", true);
  // Starts at 7 to stay below the record count line, and that line is also what remains of the
  // band when the filter is blank.
  SeccionFiltro(r, summary, 7);

  PiePagina(page);
}

// Differs from the standard layout in being upright, grouped by paying entity and made of framed
// cells whose fields are named in their text. Its rows come from "QryNmIncap", the name under
// which EnlazarDatos registers the same list for this report.
void TDtmReporte::CrearReporteCorreccion(TReport& r) {
  r.Name = "FrxRptNmIncapCorre";
  r.Title = "Reporte Correción";
  r.Author = "ZNmIncap";
  r.Subject = "Reporte Correción";
  TReportPage& page = r.AddPage("Page1");
  page.PaperWidth = 215.9;
  page.PaperHeight = 279.4;
  page.SetMargins(10);
  const double width = page.PaperWidth - page.LeftMargin - page.RightMargin;

  Encabezado(page, "Nómina - Reportes Incapacidades", "Reporte Correción");

  struct TCol {
    double Left, Width;
  };
  // The last column takes what is left, 195.9 - 172 = 23.9, so the table always ends at the right
  // margin. A change of paper or margins alters that column alone, and a usable width of 172 or
  // less would leave it no room.
  const TCol ident{0, 25}, nombre{25, 60}, reso{85, 22}, dias{107, 15}, valor{122, 25},
      corr{147, 25}, dif{172, width - 172};

  // One group per run of equal paying entities, in the list's order.
  TReportBand& group = page.AddBand(TBandType::btGroupHeader, "GroupHeader1", 15);
  // As with employees, an entity whose rows are not adjacent in the list gets several groups, each
  // with its own heading and count.
  group.Condition = "QryNmIncap.\"cod_enti\"";
  TReportMemo& titulo =
      Texto(group, "MemEntidad", 0, 1, width, 5,
            "EPS [<QryNmIncap.\"cod_enti\">]  [<QryNmIncap.\"DtfNmbEntidad\"> ]", true,
            THAlign::haCenter);
  titulo.Frame.All();
  // The column headings sit inside the group header, from 7 to 15, its full height, so they are
  // printed again for each entity under its title.
  auto encabezado = [&](const char* name, const TCol& c, const char* text) {
    TReportMemo& m = Texto(group, name, c.Left, 7, c.Width, 8, text, true, THAlign::haCenter);
    m.Frame.All();
    m.WordWrap = true;
    m.VAlign = TVAlign::vaCenter;
  };
  encabezado("MemHIdent", ident, "Identificación");
  encabezado("MemHNombre", nombre, "Nombres y Apellidos");
  encabezado("MemHReso", reso, "Nro\nIncapacidad");
  encabezado("MemHDias", dias, "Nro\nDias");
  encabezado("MemHValor", valor, "Valor\nIncapacidad");
  encabezado("MemHCorr", corr, "Valor\nCorrección");
  encabezado("MemHDif", dif, "Diferencia");

  TReportBand& data = page.AddBand(TBandType::btMasterData, "MasterData1", 5);
  data.DataSetName = "QryNmIncap";
  // The cell is as tall as its band, 5, so the frames of consecutive rows meet and form a grid. An
  // empty format leaves the text as the engine gives it; the three amounts pass a Delphi-style
  // currency format with two decimals.
  auto celda = [&](const char* name, const TCol& c, std::string text, THAlign align,
                   const char* format = "") {
    TReportMemo& m = Texto(data, name, c.Left, 0, c.Width, 5, std::move(text), false, align);
    m.Frame.All();
    m.DisplayFormat = format;
    return &m;
  };
  celda("MemCodEmpl", ident, "[QryNmIncap.\"cod_empl\"]", THAlign::haLeft);
  celda("MemNombre", nombre, "[<QryNmIncap.\"DtfNomEmpl\">]  [<QryNmIncap.\"DtfApeEmpl\">]",
        THAlign::haLeft);
  celda("MemNumReso", reso, "[QryNmIncap.\"num_reso\"]", THAlign::haCenter);
  celda("MemNumDias", dias, "[QryNmIncap.\"num_dias\"]", THAlign::haCenter);
  celda("MemValInca", valor, "[QryNmIncap.\"val_inca\"]", THAlign::haRight, "%2.2m");
  celda("MemValCorr", corr, "[QryNmIncap.\"VAL_CORR\"]", THAlign::haRight, "%2.2m");
  celda("MemDifVali", dif, "[QryNmIncap.\"DIF_VALI\"]", THAlign::haRight, "%2.2m");

  TReportBand& footer = page.AddBand(TBandType::btGroupFooter, "GroupFooter1", 6);
  Texto(footer, "MemTotEnti", 0, 0.5, width, 5,
        "Total Empleados [QryNmIncap.\"DtfNmbEntidad\"] ([COUNT(MasterData1)])", true,
        THAlign::haRight);

  TReportBand& summary = page.AddBand(TBandType::btSummary, "ReportSummary1", 14);
  SeccionFiltro(r, summary, 1);

  PiePagina(page);
}

}  // namespace zn
