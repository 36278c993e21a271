function from_lib(self)
  self:tag{"var", name="from_lib", data="yes"}
end
