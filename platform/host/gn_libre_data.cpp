// The dataset and grid helpers of TDtmGnLibre (kept apart from the date functions, which need
// neither layer).
#include "platform/data/client_dataset.h"
#include "platform/host/gn_libre.h"

namespace zn {

void TDtmGnLibre::ReConsultar(TClientDataSet& dataSet, const std::vector<Variant>& values) const {
  dataSet.Close();
  dataSet.Params().AssignValues(values);
  dataSet.Open();
}

}  // namespace zn
