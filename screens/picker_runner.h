// The runners of the lookup dialog (captura.h): a picker's click handler hands its picker to
// AbrirCaptura (the chosen row's Variables go into the picker's Valores and into the Destino
// fields of its DataSet) or to AbrirCapturaValores (only Valores are filled).
//
// A run, on the dialog instance Captura:
//   1. the lists and the double-click flag are reset; the dialog takes the Variables, Destino,
//      destination dataset and caption;
//   2. the query's server, text (the SQL lines) and bound values are set; the dialog's query by
//      example works on that text;
//   3. the query is opened empty to learn its columns: wrapped, "SELECT * FROM (<query>) ZQBE
//      WHERE 1=0", which holds for any statement (the query by example wraps it the same way),
//      and the dialog is shown modally;
//   4. accepted = the accept button closed it, or a double click on a row did, and the copy
//      met no configuration error (TCaptura::FBoErrorConfig);
//   5. when values were collected and there was no configuration error, the picker's Valores
//      becomes them (else it keeps its previous contents); the query is closed.
// An empty process short date format becomes "dd/MM/yyyy" at the start of a run.
//
// Bound values: every value the query compares with travels as a named parameter. `valores`
// gives them as name and value pairs; they are set right after the text and stay in force for
// every reopening by the query by example during the run. A name the text does not use raises
// EDatabaseError "Parameter '<name>' not found"; parameters not given are Null. Parameters of
// an earlier run never carry over.
//
// Server: the given one; when none is given, the remote server of the destination dataset (of
// the picker's DataSet for AbrirCapturaValores) when it is a client dataset, else the one the
// dialog's query already has. Errors while opening the query (bad text, server failure, no
// server) propagate to the caller, with the query closed. Without the dialog instance the
// runners raise Exception "La ventana de consulta no ha sido creada"; while a run is showing the
// dialog, another run raises Exception "La ventana de consulta ya está abierta" and leaves the
// first one as it was.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "rtl/string_list.h"
#include "rtl/variant.h"

namespace zn {

class SDCOMConnection;
class TDataSet;
class TZPField;

using TParametrosCaptura = std::vector<std::pair<std::string, Variant>>;

// FBoAbrir := (picker's Tag = 0); gPickerActual := picker for the run (cleared afterwards);
// then MostrarCaptura with the picker's Servidor, DataSet, SQL, Variables, Destino, Valores,
// Titulos and Titulo.
bool AbrirCaptura(TZPField& picker, const TParametrosCaptura& valores = {});

bool MostrarCaptura(SDCOMConnection* servidor, TDataSet* dataSet, const TStringList& sql,
                    const TStringList& variables, const TStringList& destino,
                    TStringList& valoresSalida, const TStringList& titulos,
                    const std::string& titulo, const TParametrosCaptura& valores = {});

// As AbrirCaptura, without destination: only the picker's Valores are filled.
bool AbrirCapturaValores(TZPField& picker, const TParametrosCaptura& valores = {});

bool MostrarCapturaValores(SDCOMConnection* servidor, const TStringList& sql,
                           const TStringList& variables, TStringList& valoresSalida,
                           const TStringList& titulos, const std::string& titulo,
                           const TParametrosCaptura& valores = {});

}  // namespace zn
