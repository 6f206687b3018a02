#include "console/model/language.h"

namespace console {

bool NamesRussianLanguage(const char* name) {
  if (name == nullptr) return false;
  bool r = name[0] == 'r' || name[0] == 'R';
  bool u = r && (name[1] == 'u' || name[1] == 'U');
  if (!u) return false;
  // The language code ends the name or stands before the locale's other parts.
  char after = name[2];
  return after == '\0' || after == '_' || after == '-' || after == '.' || after == '@';
}

}  // namespace console
