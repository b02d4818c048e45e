#pragma once

class QWidget;

// Top-level window placement in twips, stored under "_Top" and "_Left".
void SaveFormPos(QWidget* window);
void RestoreFormPos(QWidget* window);
void CenterForm(QWidget* window);
