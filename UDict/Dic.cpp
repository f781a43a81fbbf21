// The dictionary object's construction, its settings in "Dic.ini", and the
// module's two dictionaries.
#include "UDict/LookupIndex.h"
#include "UDict/UDict.h"
#include "toolkit/IniFile.h"
#include "toolkit/Paths.h"

namespace {

constexpr const char* kSettingsName = "Dic.ini";
constexpr const char* kFilesSection = "Files";

// The configured path, or the empty string when no file exists there.
std::string ExistingFile(const TIniFile& ini, const char* key, const std::string& def) {
  std::string path = ini.ReadString(kFilesSection, key, def);
  return FileExists(path) ? path : std::string();
}

}  // namespace

TDic::TDic(bool skipWordCheck) : TDic(skipWordCheck, ExecutableDir()) {}

TDic::TDic(bool skipWordCheck, const std::string& dicDir)
    : SkipWordCheck(skipWordCheck), DicDir(IncludeTrailingPathDelimiter(dicDir)) {
  // The members' initialisers have done the rest: every slot 0, CurIndex -1,
  // IndexStale set, nothing loaded. Reading never creates the settings file.
  const TIniFile ini(DicDir + kSettingsName);
  SmallDicFile = ExistingFile(ini, "Small Dictionary", DicDir + "Small.Dic");
  MediumDicFile = ExistingFile(ini, "Medium Dictionary", DicDir + "General.Dic");
  LargeDicFile = ExistingFile(ini, "Large Dictionary", DicDir + "Full.Dic");
}

TDic::TLookupCache::TLookupCache() = default;
TDic::TLookupCache::~TLookupCache() = default;
TDic::TLookupCache::TLookupCache(const TLookupCache&) {}
TDic::TLookupCache& TDic::TLookupCache::operator=(const TLookupCache&) {
  Index.reset();
  return *this;
}

std::string TDic::SettingsFileName() const { return DicDir + kSettingsName; }

TDic* Dic1 = nullptr;
TDic* Dic2 = nullptr;

// Never freed, so that nothing is saved or asked when the program ends.
void CreateModuleDictionaries() {
  Dic1 = new TDic(false);
  Dic2 = new TDic(false);
}
