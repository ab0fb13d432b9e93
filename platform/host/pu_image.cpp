/*
 * Builds a screen-centred 400 by 300 form whose one image, parented to the form, fills the client
 * area.
 */
#include "platform/host/pu_image.h"

#include "platform/ui/std_controls.h"

namespace zn {

TFrmPuImage::TFrmPuImage() {
  SetCaption("Imagen");
  SetBounds(0, 0, 400, 300);
  Position = TPosition::poScreenCenter;
  ImgImagen = NewComponent<TImage>(this, "ImgImagen");
  ImgImagen->SetParent(this);
  ImgImagen->SetAlign(TAlign::alClient);
  ImgImagen->Center = true;
}

TFrmPuImage::~TFrmPuImage() = default;

}  // namespace zn
