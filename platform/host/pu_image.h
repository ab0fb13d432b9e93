// TFrmPuImage: the host's image form (a shell): shows one picture, ImgImagen.
#pragma once

#include "platform/ui/form.h"

namespace zn {

class TImage;

class TFrmPuImage : public TForm {
 public:
  TFrmPuImage();
  ~TFrmPuImage() override;
  const char* ClassName() const override { return "TFrmPuImage"; }

  TImage* ImgImagen = nullptr;
};

}  // namespace zn
