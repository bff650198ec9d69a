/*
 * Runs the drawing helper as a program; runDrawingHelper's result is its exit status.
 */
#include "app/drawing.hpp"

int main(int argc, char** argv) { return tesslar::runDrawingHelper(argc, argv); }
