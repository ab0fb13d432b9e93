// The statement classes every parser makes by default.
#include "sqlparser/delete_statement.h"
#include "sqlparser/insert_statement.h"
#include "sqlparser/select_statement.h"
#include "sqlparser/update_statement.h"

namespace zn::sqlp {

// Each pair maps a statement's first keyword to the address of the class object StatementClassOf
// returns; the vector holds plain pointers, so copying or dropping it frees no class object.
std::vector<std::pair<std::string, const TSQLSTatementClass*>> BuiltInStatementClasses() {
  return {
      {"SELECT", &StatementClassOf<TSelectSQLStatement>()},
      {"UPDATE", &StatementClassOf<TUpdateSQLStatement>()},
      {"DELETE", &StatementClassOf<TDeleteSQLStatement>()},
      {"INSERT", &StatementClassOf<TInsertSQLStatement>()},
  };
}

}  // namespace zn::sqlp
