// The approval-flow functions on the demo database: their layouts, the states they accept, the
// audit columns they write and their refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appserver/embedded_server.h"
#include "rtl/date_time.h"
#include "tests/appserver/server_fixture.h"

namespace zn::appserver::testing {
namespace {

// Calls the approval functions through a server connection and checks their effect through a
// second, raw connection to the same database. The raw connection also puts records into the state
// a test needs, such as pending, without going through the functions under test. The server clock
// is held still, so the times the functions write can be compared exactly.
class ApprovalTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A GoogleTest skip in the base SetUp returns from that function alone, so without this check
    // the lines below would still connect for a test that will not run.
    if (IsSkipped()) return;
    SetServerClock([] { return EncodeDate(2026, 5, 4) + EncodeTime(10, 30, 0, 0); });
    server_ = Connect();
    db_ = OpenRaw();
  }
  // The clock is set through a free function and not held by the fixture, so it is reset here
  // before another test can see the fixed time.
  void TearDown() override { SetServerClock(nullptr); }

  // ExecRemoteFunction: the result, with the first output (or the error) in `answer`.
  int Call(const char* name, std::vector<Variant> values, std::string& answer) {
    // The four slots are the function's name, its inputs, its outputs and the error text. Invoke
    // works on this vector in place, so the last two hold the answer afterwards.
    std::vector<Variant> args = {name, Variant::Array(std::move(values)), Variant::Array({}), ""};
    const int rc = server_->Invoke("ExecRemoteFunction", args).AsInteger();
    // A success must bring at least one output, because the first is read without a length check.
    // A refusal must leave the outputs empty, which is checked next.
    answer = rc == 0 ? args[2][0].AsString() : args[3].AsString();
    if (rc != 0) EXPECT_EQ(args[2].ArrayLength(), 0u);
    return rc;
  }
  std::vector<Variant> Row(int seq, const char* columns) {
    // The column list is pasted into the statement, so values come back in the order the caller
    // names them. The sequence is bound and the company is fixed at 1.
    TDbResult r = db_->Query(std::string("SELECT ") + columns +
                                 " FROM NM_INCAP WHERE COD_EMPR = 1 AND RMT_INCA = :R",
                             {{"R", TFieldType::ftInteger, Variant(seq)}});
    // An empty vector means there is no such record, so a caller that indexes the result at once
    // needs the record to exist.
    return r.Rows.empty() ? std::vector<Variant>{} : r.Rows[0];
  }
  void SetColumns(int seq, const std::string& sets) {
    db_->Execute("UPDATE NM_INCAP SET " + sets + " WHERE COD_EMPR = 1 AND RMT_INCA = :R",
                 {{"R", TFieldType::ftInteger, Variant(seq)}});
  }

  // The 37 values of a new incapacity of employee 1002 (44 through the flow).
  static std::vector<Variant> NewRecord(const char* number, bool flujo) {
    // Counting both ends, 6 to 10 April gives the 5.0 days at index 9. The refusal tests change
    // values by index, so the order of this list matters.
    const Variant from = Variant::Date(EncodeDate(2026, 4, 6));
    const Variant to = Variant::Date(EncodeDate(2026, 4, 10));
    std::vector<Variant> v = {
        1,   0,     1002.0, "C-1002", 101, "IGE", "N", "S",  number, 5.0, from, to, 1, 0, from,
        "N", "obs", "XX",   "X",      "J11", "N", "", "N", "",  0.0, 0.0, "N", "N", "N", "N",
        5.0, "",    "60000", Variant::Date(0), 123, 0, flujo ? "S" : "N"};
    // The flow adds seven values at indexes 37 to 43, and index 36 announces them with S. The
    // first, C, and the last, EC, are read back as TIP_AMED and CON_TING.
    if (flujo) {
      for (Variant x : {Variant("C"), Variant::Date(EncodeDate(2026, 4, 6)), Variant("N"),
                        Variant(""), Variant(""), Variant(""), Variant("EC")})
        v.push_back(x);
    }
    return v;
  }

  std::unique_ptr<IAppServer> server_;
  std::unique_ptr<TDatabase> db_;
};
ZN_SERVER_BACKENDS(ApprovalTest);

TEST_P(ApprovalTest, AddedRecordsTakeTheNextSequenceAndTheAuditColumns) {
  std::string answer;
  ASSERT_EQ(Call("AgregarRegistro", NewRecord("N-1", false), answer), 0) << answer;
  // The demo data of company 1 ends at sequence 7, so this record gets 8 and the flow's record
  // below gets 9.
  EXPECT_EQ(answer, "8");
  std::vector<Variant> r = Row(8, "NUM_RESO, EST_INCA, ACT_USUA, ACT_ESTA, ACT_HORA, BAS_LIQU, "
                                  "FEC_CUMP, CON_TING");
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0], Variant("N-1"));
  EXPECT_EQ(r[1], Variant("A"));
  EXPECT_EQ(r[2], Variant("ADMIN"));
  EXPECT_EQ(r[3], Variant("A"));
  EXPECT_EQ(r[4].AsDateTime(), EncodeDate(2026, 5, 4) + EncodeTime(10, 30, 0, 0));
  EXPECT_DOUBLE_EQ(r[5].AsFloat(), 60000);
  EXPECT_TRUE(r[6].IsNull());
  EXPECT_TRUE(r[7].IsNull());

  ASSERT_EQ(Call("AgregarRegistro", NewRecord("N-2", true), answer), 0) << answer;
  EXPECT_EQ(answer, "9");
  r = Row(9, "EST_INCA, CON_TING, TIP_AMED");
  // A record added through the flow starts in state P instead of A, which is the state
  // gestionarFlujo requires before it decides.
  EXPECT_EQ(r, (std::vector<Variant>{"P", "EC", "C"}));
}

TEST_P(ApprovalTest, AddRefusals) {
  struct Case {
    const char* name;
    std::vector<Variant> values;
    const char* error;
  };
  std::vector<Case> cases;
  cases.push_back({"count", {1, 2, 3}, "AgregarRegistro espera 37 o 44 valores"});
  auto v = NewRecord("INC-0007", false);
  // INC-0007 belongs to employee 1004, so employee and contract move together to make the number a
  // repeat for that same employee.
  v[2] = 1004.0;
  v[3] = "C-1004";
  cases.push_back({"duplicate", v, "Ya existe la incapacidad INC-0007 del empleado"});
  v = NewRecord("", false);
  cases.push_back({"number", v, "Falta el Número de la Incapacidad"});
  v = NewRecord("N-3", false);
  v[3] = "C-9999";
  cases.push_back({"contract", v, "El contrato C-9999 del empleado no existe en la empresa"});
  v = NewRecord("N-3", false);
  v[11] = Variant::Date(EncodeDate(2026, 4, 1));
  cases.push_back({"dates", v, "La fecha final es anterior a la fecha inicial"});
  v = NewRecord("N-3", false);
  v[9] = 2.5;
  cases.push_back({"days", v, "El número de días de la incapacidad debe ser un entero mayor que cero"});
  v = NewRecord("N-3", false);
  v[4] = 1;
  cases.push_back({"concept", v, "Concepto No Esta Parametrizado para Incapacidades!!!"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string answer;
    EXPECT_EQ(Call("AgregarRegistro", c.values, answer), 1);
    EXPECT_EQ(answer, c.error);
  }
  // Sequence 8 is the one the next successful insert would take, so its absence shows that none of
  // the refused calls left a row behind.
  EXPECT_TRUE(Row(8, "NUM_RESO").empty());
}

TEST_P(ApprovalTest, FlowApprovesOnlyPendingRecordsAndUpdatesThem) {
  std::string answer;
  // INC-0007 (sequence 7, employee 1004) is approved: nothing of the flow applies.
  std::vector<Variant> decide = {1, 7, 1004.0, "C-1004", "A", "Revisado", "15/04/2026"};
  EXPECT_EQ(Call("gestionarFlujo", decide, answer), 1);
  EXPECT_EQ(answer, "La incapacidad no está pendiente (estado 'A')");
  std::vector<Variant> update = {1, 7, 1004.0, "C-1004", "A09", "G1", "INC-0007B", "N", "R-9"};
  EXPECT_EQ(Call("ActualizarRegistroP", update, answer), 1);

  // The raw update makes the approved record pending, so the same two requests that were just
  // refused can now succeed.
  SetColumns(7, "EST_INCA = 'P'");
  ASSERT_EQ(Call("ActualizarRegistroP", update, answer), 0) << answer;
  EXPECT_EQ(Row(7, "COD_DIAR, GRU_ENFE, NUM_RESO, NUM_RADI, ACT_ESTA"),
            (std::vector<Variant>{"A09", "G1", "INC-0007B", "R-9", "M"}));
  // The update has to run before the decision, because approval ends the pending state. The
  // message therefore carries the new number, INC-0007B.
  ASSERT_EQ(Call("gestionarFlujo", decide, answer), 0) << answer;
  EXPECT_EQ(answer, "Incapacidad INC-0007B aprobada");
  std::vector<Variant> r = Row(7, "EST_INCA, OBS_SOLI, FEC_INIC");
  EXPECT_EQ(r[0], Variant("A"));
  EXPECT_EQ(r[1], Variant("Revisado"));
  EXPECT_EQ(r[2].AsDateTime(), EncodeDate(2026, 4, 15));

  // The record is approved by now, yet the answer is about the letter and not the state, so the
  // decision value is checked first.
  decide[4] = "X";
  EXPECT_EQ(Call("gestionarFlujo", decide, answer), 1);
  EXPECT_EQ(answer, "La decisión debe ser 'A' (aprobación) o 'N' (no aprobación)");
  decide = {1, 99, 1004.0, "C-1004", "A", "", ""};
  EXPECT_EQ(Call("gestionarFlujo", decide, answer), 1);
  EXPECT_EQ(answer, "La incapacidad no existe");
}

TEST_P(ApprovalTest, CancelAndTranscription) {
  std::string answer;
  std::vector<Variant> cancel = {1, 1004.0, "C-1004", 0, 7, 0, "OTRO", "A"};
  EXPECT_EQ(Call("CancelarRegistro", cancel, answer), 1);
  EXPECT_EQ(answer, "El número de la incapacidad no corresponde al registro");
  // Sequence 7 alone is not enough to cancel: the number sent must also match the one stored in
  // that record.
  cancel[6] = "INC-0007";
  ASSERT_EQ(Call("CancelarRegistro", cancel, answer), 0) << answer;
  EXPECT_EQ(answer, "Incapacidad INC-0007 cancelada");
  EXPECT_EQ(Row(7, "EST_INCA")[0], Variant("C"));
  EXPECT_EQ(Call("CancelarRegistro", cancel, answer), 1);
  EXPECT_EQ(answer, "La incapacidad ya está cancelada");

  // A transcription is changed or cancelled only while it is pending.
  std::vector<Variant> modify = {1,  1003.0, "C-1003", 6,    "LM-2025-001T", "O80",   "01/04/2025",
                                 "05/04/2025", 5.0, "transcrita", "T-77", "S", "XX", 1000.0,
                                 "241541"};
  EXPECT_EQ(Call("ModificarTranscrita", modify, answer), 1);
  EXPECT_EQ(answer, "La incapacidad no está pendiente por transcripción");
  SetColumns(6, "TRA_CRIP = 'S'");
  // 1 to 5 April is five days with both ends counted, so 6.0 contradicts the dates while the
  // record itself is pending.
  modify[8] = 6.0;
  EXPECT_EQ(Call("ModificarTranscrita", modify, answer), 1);
  EXPECT_EQ(answer, "Los días no corresponden a las fechas de la incapacidad");
  modify[8] = 5.0;
  ASSERT_EQ(Call("ModificarTranscrita", modify, answer), 0) << answer;
  std::vector<Variant> r = Row(6, "NUM_RESO, NUM_DIAS, FEC_HAST, NRO_INTR, VAL_INCA");
  EXPECT_EQ(r[0], Variant("LM-2025-001T"));
  EXPECT_DOUBLE_EQ(r[1].AsFloat(), 5);
  EXPECT_EQ(r[2].AsDateTime(), EncodeDate(2025, 4, 5));
  EXPECT_EQ(r[3], Variant("T-77"));

  // This needs the modification above, which stored T-77 and left the record pending. Cancelling
  // then clears NRO_INTR and sets TRA_CRIP to N, so repeating the call is refused.
  std::vector<Variant> drop = {1, 1003.0, "C-1003", 6, "T-77", "S", "XX", "A"};
  ASSERT_EQ(Call("CancelarTranscrita", drop, answer), 0) << answer;
  EXPECT_EQ(Row(6, "TRA_CRIP, NRO_INTR, EST_INCA"),
            (std::vector<Variant>{"N", Variant::Null(), "C"}));
  EXPECT_EQ(Call("CancelarTranscrita", drop, answer), 1);
}

}  // namespace
}  // namespace zn::appserver::testing
