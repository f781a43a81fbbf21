// The hidden form that hosts the open-file dialog, without any window: the
// window's form derives from it and is made by the factory it installs.
#include <memory>

#include "UDict/UDict.h"

TDicForm* DicForm = nullptr;

namespace {

std::function<TDicForm*()>& Factory() {
  static std::function<TDicForm*()> factory;
  return factory;
}

// Without a factory the module keeps the form itself until the program ends.
std::unique_ptr<TDicForm>& OwnForm() {
  static std::unique_ptr<TDicForm> form;
  return form;
}

}  // namespace

TDicForm::TDicForm() {
  OpenDialog1.Title = "Select a dictionary";
  OpenDialog1.Filter = "Dictionaries (*.dic)|*.dic|Text files (*.txt)|*.txt|Any file (*.*)|*.*";
  OpenDialog1.DefaultExt = "dic";
}

TDicForm::~TDicForm() {
  if (DicForm == this) DicForm = nullptr;
}

void TDicForm::FormCloseQuery(void* /*sender*/, bool& canClose) {
  canClose = true;
  for (TDic* dic : {Dic1, Dic2}) {
    if (canClose && dic && dic->Loaded && dic->Modified && dic->QuerySave() == TModalResult::Cancel) canClose = false;
  }
}

TDicForm* EnsureDicForm() {
  TDicForm* form = Factory() ? Factory()() : nullptr;
  if (!form) {
    OwnForm() = std::make_unique<TDicForm>();
    form = OwnForm().get();
  }
  DicForm = form;
  return form;
}

void SetDicFormFactory(std::function<TDicForm*()> factory) { Factory() = std::move(factory); }
