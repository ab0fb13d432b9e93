// The dataset and grid helpers of TDtmGnLibre (kept apart from the date functions, which need
// neither layer).
#include "platform/data/client_dataset.h"
#include "platform/host/gn_libre.h"
#include "platform/ui/db_grid.h"
#include "rtl/sys_utils.h"

namespace zn {

void TDtmGnLibre::ReConsultar(TClientDataSet& dataSet, const std::vector<Variant>& values) const {
  dataSet.Close();
  dataSet.Params().AssignValues(values);
  dataSet.Open();
}

int TDtmGnLibre::NumeroColumna(const TDBGrid& grid, std::string_view fieldName) const {
  const TDBGridColumns& columns = grid.Columns();
  for (int i = 0; i < columns.Count(); ++i)
    if (SameText(columns[i]->FieldName(), fieldName)) return i;
  return -1;
}

}  // namespace zn
