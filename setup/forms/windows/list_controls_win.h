/*
 * Declares the Push, Made and Pull functions for list boxes, check lists, combo boxes, progress
 * and track bars, up-down controls and trees. Each takes the page window and one of its controls;
 * the Pull functions also take a notification code and report whether they handled it.
 */
#pragma once
// The window functions of the lists, bars and trees.
#include <windows.h>

#include "forms/windows/page_window_win.h"

namespace pkw::forms {

void PushListBox(PageWindow& page, PageControl& control);
void PushCheckListBox(PageWindow& page, PageControl& control);
void PushComboBox(PageWindow& page, PageControl& control);
void PushBar(PageWindow& page, PageControl& control);
void PushTrackBar(PageWindow& page, PageControl& control);
void PushUpDown(PageWindow& page, PageControl& control);
void PushTree(PageWindow& page, PageControl& control);
void MadeCheckListBox(PageWindow& page, PageControl& control);
bool PullListBox(PageWindow& page, PageControl& control, int code);
bool PullListChange(PageWindow& page, PageControl& control, int code);
bool PullComboBox(PageWindow& page, PageControl& control, int code);

}  // namespace pkw::forms
