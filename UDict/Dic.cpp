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
  std::string path = ini.ReadPath(kFilesSection, key, def);
  return FileExists(path) ? path : std::string();
}

// Where "Dic.ini" is kept: in a system-wide install the user's own folder,
// since the programs' folder is not the user's to write; else beside the
// programs.
std::string SettingsDir() {
#ifdef TARNWISE_USER_SETTINGS
  return UserConfigDir() + "tarnwise" + PathDelim;
#else
  return ExecutableDir();
#endif
}

}  // namespace

TDic::TDic(bool skipWordCheck) : TDic(skipWordCheck, ExecutableDir(), SettingsDir()) {}

TDic::TDic(bool skipWordCheck, const std::string& dicDir) : TDic(skipWordCheck, dicDir, dicDir) {}

TDic::TDic(bool skipWordCheck, const std::string& dicDir, const std::string& settingsDir)
    : SkipWordCheck(skipWordCheck),
      DicDir(IncludeTrailingPathDelimiter(dicDir)),
      SettingsFile(IncludeTrailingPathDelimiter(settingsDir) + kSettingsName) {
  // The members' initialisers have done the rest: every slot 0, CurIndex -1,
  // IndexStale set, nothing loaded. Reading never creates the settings file.
  const TIniFile ini(SettingsFile);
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

std::string TDic::SettingsFileName() const { return SettingsFile; }

TDic* Dic1 = nullptr;
TDic* Dic2 = nullptr;

// Never freed, so that nothing is saved or asked when the program ends.
void CreateModuleDictionaries() {
  Dic1 = new TDic(false);
  Dic2 = new TDic(false);
}
