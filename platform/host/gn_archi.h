// TFrmGnArchi: the host's attachment dialog of a record: it lists the record's documents and
// lets the person add one from their computer, take a copy of one (open or download it) and
// delete one.
//
// The program that shows it:
//   auto* dlg = NewComponent<TFrmGnArchi>(mainForm, "");   // owned by the main form
//   dlg->Servidor = mainForm->DCOMCnction;
//   dlg->CodUsua = ...; dlg->CodModu = "NM"; dlg->NomProg = gStNombProg;
//   dlg->CodEmpl = ...; dlg->RmtRegi = ...;
//   dlg->DataSource = ...;            // the program's rows of GN_ARCHI (a client dataset)
//   dlg->OnArchivoElegido = ...;      // where the program's store handlers take the file from
//   dlg->OnTraerArchivo = ...;        // copies the current row's stored file to a local path
//   dlg->ShowModal();
//   dlg->Free();                                            // on every path
//
// Showing it opens the rows of the record: the dataset is closed and reopened with its
// parameters cod_empr (the session company), cod_empl (CodEmpl), rmt_regi (RmtRegi) and
// cod_prog (NomProg in upper case). Moving the files to and from their store, numbering and
// auditing rows is the program's work, in its handlers of that dataset: the dialog appends,
// posts and deletes rows and calls the two hooks.
//
// Buttons:
//   BtnAgregar   asks for a file (an open dialog: the person uploads it); its name (the last
//                part of the path) must be one plain file name -- not empty, not "." or "..",
//                no folder separator, no control character -- and its extension (from the last
//                ".") at most 8 characters, else "El nombre del archivo ... no es válido ..."
//                and nothing is added. A new row then gets NOM_PRAR := the name (at most 128
//                characters), NOM_ARCH := its COD_ARCH (the program's unique code), EXT_ARCH :=
//                the extension; OnArchivoElegido gets the local path and the row is posted. A
//                failed post is cancelled and its error raised.
//   BtnArchivo   the record-dependent control (the program's rules enable it when the record
//                has attachments): asks where to save a copy of the current row's file (a save
//                dialog proposing NOM_PRAR) and has OnTraerArchivo write it there.
//   BtnEliminar  asks "¿Desea eliminar el archivo <NOM_PRAR>?" and deletes the current row.
//   BtnCerrar    closes the dialog (modal result mrClose).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/form.h"

namespace zn {

class SDCOMConnection;
class TBitBtn;
class TDataSource;
class TDBGrid;

class TFrmGnArchi : public TForm {
 public:
  TFrmGnArchi();
  ~TFrmGnArchi() override;
  const char* ClassName() const override { return "TFrmGnArchi"; }

  SDCOMConnection* Servidor = nullptr;  // not owned
  std::string CodUsua;
  std::string CodModu;
  std::string NomProg;
  double CodEmpl = 0;  // the employee code, a number
  int RmtRegi = 0;     // the record's number

  TDataSource* DataSource = nullptr;  // not owned; its dataset must be a client dataset
  std::function<void(const std::string& LocalPath)> OnArchivoElegido;
  std::function<void(const std::string& LocalPath)> OnTraerArchivo;

  TDBGrid* DBGArchivos = nullptr;
  TBitBtn* BtnAgregar = nullptr;
  TBitBtn* BtnArchivo = nullptr;  // the record-dependent control
  TBitBtn* BtnEliminar = nullptr;
  TBitBtn* BtnCerrar = nullptr;  // closes the dialog (modal result mrClose)

  // The buttons' work (see the file comment).
  void Agregar();
  void VerArchivo();
  void Eliminar();
  // Opens the record's rows (run when the dialog shows).
  void AbrirArchivos();

  // Whether `name` is one plain file name (see BtnAgregar).
  static bool NombreArchivoValido(const std::string& name);
};

}  // namespace zn
