#pragma once

class QWidget;

// Top-level window placement in twips, stored under "_Top" and "_Left".
void SaveFormPos(QWidget* window);
void RestoreFormPos(QWidget* window);
void CenterForm(QWidget* window);

// The outer size of a resizable window, in twips, stored under "_Width" and "_Height". It is
// restored as far as the available screen area allows and never below the window's minimum.
void SaveFormSize(QWidget* window);
void RestoreFormSize(QWidget* window);
