// Placeholder translation unit; replaced as the library grows.
