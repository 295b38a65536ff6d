// The dialogue window: shown modally, once per scene. At load it lays itself
// out and shows the scene named by Module1::scene; its button closes it.
#pragma once

#include <cstdint>
#include <string>

#include "story/scene_script.h"
#include "toolkit/form.h"

class Form4 : public tk::Form {
 public:
  Form4();

  void Form_Load() override;
  void serif();
  void Cmd_Click();

  tk::Picture& Picture1;  // the heroine
  tk::Picture& Picture2;  // the shopkeeper
  tk::Label& Label1;
  tk::Button& Cmd;

 private:
  std::string spoken(const scene_script::Scene& s) const;
  std::int16_t tpp_x = 0, tpp_y = 0;
};
