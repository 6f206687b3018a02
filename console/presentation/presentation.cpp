/*
 * Maps an output style to its constant table of functions.
 */
#include "console/presentation/presentation.h"

namespace console {

const Presentation& PresentationFor(OutputStyle style) {
  switch (style) {
    case OutputStyle::Drawn:
      return kDrawnPresentation;
    case OutputStyle::Cells:
      return kCellsPresentation;
    case OutputStyle::Plain:
      break;
  }
  // Plain breaks to here, and a value matching no case falls to it too.
  return kPlainPresentation;
}

}  // namespace console
