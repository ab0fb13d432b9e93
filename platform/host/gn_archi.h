// TFrmGnArchi: the host's attachment dialog of a record (a shell: the program gives it its
// record and shows it modally; choosing and storing files is the program's data module's work).
//
// The program that shows it:
//   auto* dlg = NewComponent<TFrmGnArchi>(mainForm, "");   // owned by the main form
//   dlg->Servidor = mainForm->DCOMCnction;
//   dlg->CodUsua = ...; dlg->CodModu = "NM"; dlg->NomProg = gStNombProg;
//   dlg->CodEmpl = ...; dlg->RmtRegi = ...;
//   dlg->ShowModal();
//   dlg->Free();                                            // on every path
// BtnArchivo is the record-dependent control: the program's rules enable it when the record
// has attachments and disable it when it has none.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/form.h"

namespace zn {

class SDCOMConnection;
class TBitBtn;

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

  TBitBtn* BtnArchivo = nullptr;  // the record-dependent control
  TBitBtn* BtnCerrar = nullptr;   // closes the dialog (modal result mrClose)
};

}  // namespace zn
